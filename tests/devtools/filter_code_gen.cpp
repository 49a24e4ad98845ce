// Writes the source text of the test's filter settings (filterCodeCases.h)
// into two files, for the test that compiles them.
#include <cstdio>
#include <fstream>

#include "tests/devtools/filterCodeCases.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: filter_code_gen one_shot.inc array.inc\n");
        return 2;
    }
    std::ofstream(argv[1]) << qvxOneShotFilterCode(devtoolsTest::oneShotSettings());
    std::ofstream(argv[2]) << qvxDynamicFilterCode(devtoolsTest::arrayEntries());
    return 0;
}
