/*
 * Tests UniqueFd's ownership of descriptors opened on /dev/null: it closes what it holds when
 * destroyed, assigned over or reset, hands the descriptor on when moved or released, and keeps it
 * when assigned to itself or reset to the same value.
 */
#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace paneprobe {
namespace {

// fcntl with F_GETFD answers -1 when fd is not an open descriptor.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int openNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, ClosesExactlyWhatItOwns) {
    const int a = openNull();
    const int b = openNull();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    {
        UniqueFd owner(a);
        EXPECT_TRUE(owner.valid());
        EXPECT_EQ(owner.get(), a);
    }
    EXPECT_FALSE(isOpen(a)) << "closed at the end of its scope";

    const int c = openNull();
    UniqueFd first(b);
    UniqueFd second(std::move(first));
    // A moved-from owner holds nothing, so it closes nothing when its scope ends.
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), b);

    UniqueFd third(c);
    third = std::move(second);
    EXPECT_FALSE(isOpen(c)) << "a move assignment closes what the target held";
    EXPECT_TRUE(isOpen(b));
    EXPECT_EQ(third.get(), b);

    // third = std::move(alias) assigns third to itself.
    auto& alias = third;
    third = std::move(alias);
    EXPECT_TRUE(isOpen(b)) << "a move onto itself keeps the descriptor";

    third.reset(b);
    EXPECT_TRUE(isOpen(b)) << "resetting to the same descriptor keeps it";
    third.reset();
    EXPECT_FALSE(isOpen(b));
    EXPECT_FALSE(third.valid());
}

TEST(UniqueFd, ReleaseHandsTheDescriptorOver) {
    const int fd = openNull();
    ASSERT_GE(fd, 0);
    {
        UniqueFd owner(fd);
        EXPECT_EQ(owner.release(), fd);
        EXPECT_FALSE(owner.valid());
    }
    // After release the owner closed nothing, so the caller has to close fd.
    EXPECT_TRUE(isOpen(fd));
    ::close(fd);
}

} // namespace
} // namespace paneprobe
