// The shared-bitmap table: one load per name, counted users, and one load
// even when two threads ask for a new name at once.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"

#include "tests/support/qvxTestSupport.h"

#include <thread>

using namespace qvxBitmapTest;

namespace {

// Checks that requests for one file name hand out one bitmap and that each release gives back one
// use of it. The tests write their own PNG files to a temporary folder through the helper here,
// ask qvxBitmap for them by path and compare the returned pointers to tell a shared object from
// another one. The calls are static, so what they hold outlives a test: a request that returned a
// bitmap is paired with a release before the test ends.
std::string writePng(const qvxTest::TempDir& dir, const char* name, int w, int h)
{
    qvxBitmap b(w, h);
    // The number passed along follows from the size, 5 by 4 giving 5 * 31 + 4 = 159, so it is the
    // same on each run.
    randomize(b, uint32_t(w * 31 + h));
    const std::string path = dir.file(name);
    // ASSERT_TRUE needs a void function and this one returns the path, so a failed save is
    // recorded and the caller goes on.
    EXPECT_TRUE(b.toImage().SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
}

}  // namespace

TEST(Shared, OneBitmapPerNameWhateverTheCase)
{
    qvxTest::TempDir dir;
    const std::string path = writePng(dir, "panel.png", 5, 4);
    std::string upper = path;
    // "panel.png" is nine characters long: only the file name changes case, the temporary folder's
    // part of the path stays.
    upper.replace(upper.size() - 9, 9, "PANEL.PNG");
    qvxBitmap* first = qvxBitmap::getSharedBitmap(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qvxBitmap::getSharedBitmap(upper), first);
    EXPECT_EQ(first->getWidth(), 5);

    // Released as often as taken, it goes; the next request loads anew.
    qvxBitmap::releaseSharedBitmap(first);
    // Two requests less one release leave one user. This request makes it two again, hence the two
    // releases that follow.
    EXPECT_EQ(qvxBitmap::getSharedBitmap(path), first);   // still held once
    qvxBitmap::releaseSharedBitmap(first);
    qvxBitmap::releaseSharedBitmap(first);
    qvxBitmap* again = qvxBitmap::getSharedBitmap(path);
    // The new pointer is not compared with first: that object is gone, and a new one may land at
    // the same address.
    ASSERT_NE(again, nullptr);
    qvxBitmap::releaseSharedBitmap(again);

    EXPECT_EQ(qvxBitmap::getSharedBitmap(dir.file("missing.png")), nullptr);
    // Loaded by the constructor from the same file, so it is not the table's object. It lives on
    // the stack, where a delete would be fatal.
    qvxBitmap own(wxString(path), qvxBitmap::kAnyType);
    qvxBitmap::releaseSharedBitmap(&own);   // unknown: not deleted
    qvxBitmap::releaseSharedBitmap(nullptr);
    EXPECT_TRUE(own.isUsable());
}

TEST(Shared, TwoThreadsAskingForOneNewNameLoadItOnce)
{
    qvxTest::TempDir dir;
    // Large enough that the decode takes a while.
    const std::string path = writePng(dir, "big.png", 1500, 1500);
    // A round ends with both uses released, so the next one finds the name new again and repeats
    // the race.
    for (int round = 0; round < 5; ++round) {
        // Each thread writes its own slot and the slots are read after both joins, so they need no
        // lock.
        qvxBitmap* got[2] = {nullptr, nullptr};
        std::thread a([&] { got[0] = qvxBitmap::getSharedBitmap(path); });
        std::thread b([&] { got[1] = qvxBitmap::getSharedBitmap(path); });
        a.join();
        b.join();
        ASSERT_NE(got[0], nullptr);
        EXPECT_EQ(got[0], got[1]);
        qvxBitmap::releaseSharedBitmap(got[0]);
        qvxBitmap::releaseSharedBitmap(got[1]);
    }
}

TEST(Shared, RemovingAnEntryKeepsTheOthers)
{
    qvxTest::TempDir dir;
    qvxBitmap* a = qvxBitmap::getSharedBitmap(writePng(dir, "a.png", 2, 2));
    qvxBitmap* b = qvxBitmap::getSharedBitmap(writePng(dir, "b.png", 3, 3));
    qvxBitmap* c = qvxBitmap::getSharedBitmap(writePng(dir, "c.png", 4, 4));
    // The middle one of three goes, so an entry on either side of it must still be found under its
    // own name.
    qvxBitmap::releaseSharedBitmap(b);
    EXPECT_EQ(qvxBitmap::getSharedBitmap(dir.file("a.png")), a);
    EXPECT_EQ(qvxBitmap::getSharedBitmap(dir.file("c.png")), c);
    // Both were asked for twice, once when written and once in the check, so each is released
    // twice.
    for (qvxBitmap* p : {a, a, c, c})
        qvxBitmap::releaseSharedBitmap(p);
}
