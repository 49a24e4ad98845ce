#include "tests/CorvaneTrion/panels/qvxPanelBench.h"
