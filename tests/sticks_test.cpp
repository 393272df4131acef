// The game's joystick driver: sticks found at any time in the seats, their
// readings those of the library's Linux driver, a stick pulled out letting go
// at once, and the network player's seats. FIFOs in a folder of the test
// stand in for /dev/input/jsN: the test writes joystick events into them,
// answers the driver's question whether they are joysticks, and pulls one
// out by closing its end and removing it (the driver then reads its end).
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "harness.h"
#include "joystick.h"

namespace {

long long fake_now;
long long fake_clock() { return fake_now; }

int answer_as_joystick(int, unsigned long request, void *arg)
{
    if (request != JSIOCGVERSION) {
        errno = EINVAL;
        return -1;
    }
    *(unsigned int *)arg = JS_VERSION;
    return 0;
}

struct Reading {
    int pos, d1, d2;
};
Reading reading(int seat, int axis)
{
    const JOYSTICK_AXIS_INFO &a = joy[seat].stick[0].axis[axis];
    return {a.pos, a.d1, a.d2};
}
bool operator==(const Reading &a, const Reading &b)
{
    return a.pos == b.pos && a.d1 == b.d1 && a.d2 == b.d2;
}
std::ostream &operator<<(std::ostream &os, const Reading &r)
{
    return os << "{pos " << r.pos << ", d1 " << r.d1 << ", d2 " << r.d2 << "}";
}

// The seat's axes and buttons all let go.
testing::AssertionResult released(int seat)
{
    for (int a = 0; a < 2; a++)
        if (!(reading(seat, a) == Reading{0, 0, 0}))
            return testing::AssertionFailure() << "axis " << a << " reads " << reading(seat, a);
    for (int b = 0; b < MAX_JOYSTICK_BUTTONS; b++)
        if (joy[seat].button[b].b)
            return testing::AssertionFailure() << "button " << b << " is down";
    return testing::AssertionSuccess();
}

class Sticks : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/detonix-sticks-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        other = dir + "/dev";
        ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
        stick_folders[0] = dir.c_str();
        stick_folders[1] = other.c_str();
        system_ioctl = stick_ioctl;
        stick_ioctl = answer_as_joystick;
        fake_now = 1000000;
        stick_clock = fake_clock;
        for (int &fd : ends)
            fd = -1;
    }
    void TearDown() override
    {
        remove_joystick();
        for (int &fd : ends)
            if (fd >= 0)
                close(fd);
        std::filesystem::remove_all(dir);
    }
    std::string path(int n, bool in_other = false)
    {
        return (in_other ? other : dir) + "/js" + std::to_string(n);
    }
    // Stick n plugged in: its FIFO, held open by the test to write events.
    void plug(int n, bool in_other = false)
    {
        ASSERT_EQ(mkfifo(path(n, in_other).c_str(), 0600), 0);
        ends[n] = open(path(n, in_other).c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(ends[n], 0);
    }
    // Stick n pulled out: nobody writes to it any more, and it is gone.
    void unplug(int n)
    {
        close(ends[n]);
        ends[n] = -1;
        unlink(path(n).c_str());
        unlink(path(n, true).c_str());
    }
    void send(int n, int type, int number, int value)
    {
        js_event e = {0, (short)value, (unsigned char)type, (unsigned char)number};
        ASSERT_EQ(write(ends[n], &e, sizeof e), (ssize_t)sizeof e);
    }
    void push(int n, int axis, int value) { send(n, JS_EVENT_AXIS, axis, value); }
    void button(int n, int b, bool down) { send(n, JS_EVENT_BUTTON, b, down); }
    // Time passes: the driver looks for sticks again at the next poll.
    void a_second_later()
    {
        fake_now += 1000;
        poll_joystick();
    }
    // The seat stick n steers: the one whose joy[] follows its push.
    int seat_of(int n)
    {
        push(n, 0, 32767);
        poll_joystick();
        int found = -1;
        for (int s = 0; s < SEATS; s++)
            if (joy[s].stick[0].axis[0].d2)
                found = found < 0 ? s : 99;
        push(n, 0, 0);
        poll_joystick();
        return found;
    }

    std::string dir, other;
    int ends[STICK_NUMBERS];
    int (*system_ioctl)(int, unsigned long, void *);
};

TEST_F(Sticks, ReadAsTheLibrarysLinuxDriverReadsThem)
{
    auto before = system_driver->joystick_drivers;
    plug(0);
    ASSERT_TRUE(install_sticks());
    EXPECT_EQ(system_driver->joystick_drivers, before) << "the library's list is put back";
    // six two-axis sticks with the fourth button, whatever is plugged in
    EXPECT_EQ(num_joysticks, SEATS);
    for (int s = 0; s < SEATS; s++) {
        EXPECT_EQ(joy[s].num_sticks, 1) << s;
        EXPECT_EQ(joy[s].stick[0].num_axis, 2) << s;
        EXPECT_EQ(joy[s].stick[0].flags, JOYFLAG_ANALOGUE | JOYFLAG_SIGNED) << s;
        EXPECT_GE(joy[s].num_buttons, 4) << s;
    }

    // the library's Linux readings: pos = v * 127 / 32767, d1 below -8192,
    // d2 above 8192
    const struct {
        int value;
        Reading axis;
    } cases[] = {
        {-32768, {-127, 1, 0}}, {-32767, {-127, 1, 0}}, {-8193, {-31, 1, 0}},
        {-8192, {-31, 0, 0}},   {-259, {-1, 0, 0}},     {-258, {0, 0, 0}},
        {0, {0, 0, 0}},         {8192, {31, 0, 0}},     {8193, {31, 0, 1}},
        {32767, {127, 0, 1}},
    };
    for (const auto &c : cases) {
        push(0, 0, c.value);
        push(0, 1, -c.value == 32768 ? 32767 : -c.value);
        poll_joystick();
        EXPECT_EQ(reading(0, 0), c.axis) << "axis 0 at " << c.value;
        Reading mirrored = {-c.axis.pos, c.axis.d2, c.axis.d1};
        if (c.value == -32768)
            mirrored = {127, 0, 1};
        EXPECT_EQ(reading(0, 1), mirrored) << "axis 1 at " << -c.value;
    }

    // buttons, the kernel's first report of each (JS_EVENT_INIT) included
    push(0, 0, 0);
    push(0, 1, 0);
    button(0, 3, true);
    send(0, JS_EVENT_BUTTON | JS_EVENT_INIT, 0, 1);
    poll_joystick();
    EXPECT_EQ(joy[0].button[3].b, 1);
    EXPECT_EQ(joy[0].button[0].b, 1);
    EXPECT_EQ(joy[0].button[1].b, 0);
    button(0, 3, false);
    poll_joystick();
    EXPECT_EQ(joy[0].button[3].b, 0);
    EXPECT_EQ(joy[0].button[0].b, 1) << "the other button stays down";

    // what the seat has no place for changes nothing: a third axis, a
    // button past the 32nd
    button(0, 0, false);
    push(0, 2, 32767);
    button(0, 40, true);
    poll_joystick();
    EXPECT_TRUE(released(0));
}

TEST_F(Sticks, MissingNumbersHideNoLaterStick)
{
    plug(1);
    plug(2, true); // only in the second folder
    plug(4);
    plug(STICK_NUMBERS - 1);
    ASSERT_TRUE(install_sticks());
    // the lowest numbers take the lowest seats
    EXPECT_EQ(seat_of(1), 0);
    EXPECT_EQ(seat_of(2), 1);
    EXPECT_EQ(seat_of(4), 2);
    EXPECT_EQ(seat_of(STICK_NUMBERS - 1), 3);
    EXPECT_FALSE(seat_taken(4));
    EXPECT_FALSE(seat_taken(5));
}

TEST_F(Sticks, PluggedInLaterIsThereWithinASecond)
{
    ASSERT_TRUE(install_sticks());
    for (int s = 0; s < SEATS; s++)
        EXPECT_FALSE(seat_taken(s)) << s;
    plug(3);
    a_second_later();
    EXPECT_TRUE(seat_taken(0));
    EXPECT_EQ(seat_of(3), 0);
    plug(0);
    a_second_later();
    EXPECT_EQ(seat_of(0), 1) << "a seat once taken stays with its stick";
    EXPECT_EQ(seat_of(3), 0);
}

TEST_F(Sticks, PulledOutLetsGoOfEverythingAtOnce)
{
    plug(0);
    plug(1);
    ASSERT_TRUE(install_sticks());
    push(0, 0, -32767);
    push(0, 1, 32767);
    button(0, 3, true);
    push(1, 1, -32767);
    poll_joystick();
    ASSERT_EQ(reading(0, 0), (Reading{-127, 1, 0}));
    ASSERT_EQ(joy[0].button[3].b, 1);

    unplug(0);
    poll_joystick(); // no time passes
    EXPECT_TRUE(released(0));
    EXPECT_FALSE(seat_taken(0));
    EXPECT_EQ(reading(1, 1), (Reading{-127, 1, 0})) << "the other stick holds on";
    EXPECT_EQ(seat_of(1), 1) << "and keeps its seat";

    // the next stick found takes the seat given back
    plug(5);
    a_second_later();
    EXPECT_EQ(seat_of(5), 0);
    EXPECT_EQ(seat_of(1), 1);
}

TEST_F(Sticks, ASeventhStickWaitsForASeat)
{
    for (int n = 0; n < 7; n++)
        plug(n);
    ASSERT_TRUE(install_sticks());
    for (int n = 0; n < 6; n++)
        EXPECT_EQ(seat_of(n), n);
    EXPECT_EQ(seat_of(6), -1);
    unplug(2);
    a_second_later();
    EXPECT_EQ(seat_of(6), 2);
}

TEST_F(Sticks, AFileThatIsNoJoystickTakesNoSeat)
{
    stick_ioctl = system_ioctl; // a FIFO is asked for real, and refuses
    plug(0);
    ASSERT_TRUE(install_sticks());
    a_second_later();
    EXPECT_FALSE(seat_taken(0));
}

// ------------------------------------------------------------ remote seats

TEST_F(Sticks, RemoteSeatsAreTheLowestNoStickHolds)
{
    plug(0);
    plug(2);
    ASSERT_TRUE(install_sticks());
    EXPECT_EQ(take_remote_seat(), 2);
    EXPECT_EQ(take_remote_seat(), 3);
    EXPECT_EQ(take_remote_seat(), 4);
    EXPECT_EQ(take_remote_seat(), 5);
    EXPECT_EQ(take_remote_seat(), -1) << "all six taken";
    free_remote_seat(3);
    EXPECT_FALSE(seat_taken(3));
    // a stick plugged in now takes the seat given back, not a remote's
    plug(4);
    a_second_later();
    EXPECT_EQ(seat_of(4), 3);
    EXPECT_EQ(take_remote_seat(), -1);
    // a stick's seat is not the network's to give back
    free_remote_seat(0);
    EXPECT_TRUE(seat_taken(0));
    EXPECT_EQ(seat_of(0), 0);
}

TEST_F(Sticks, ARemoteSeatReadsExactlyAsAStickHeldSo)
{
    plug(0);
    ASSERT_TRUE(install_sticks());
    int remote = take_remote_seat();
    ASSERT_EQ(remote, 1);
    const unsigned button_sets[] = {0, 1u << 3, 0x5, 0x80000001u};
    for (int x = -1; x <= 1; x++)
        for (int y = -1; y <= 1; y++)
            for (unsigned buttons : button_sets) {
                // the stick pushed all the way, its buttons held the same
                push(0, 0, x * 32767);
                push(0, 1, y * 32767);
                for (int b = 0; b < 32; b++)
                    button(0, b, (buttons >> b) & 1);
                feed_remote_seat(remote, x, y, buttons);
                poll_joystick();
                SCOPED_TRACE(testing::Message() << "x " << x << ", y " << y << ", buttons "
                                                << buttons);
                for (int a = 0; a < 2; a++)
                    EXPECT_EQ(reading(remote, a), reading(0, a)) << "axis " << a;
                for (int b = 0; b < MAX_JOYSTICK_BUTTONS; b++)
                    EXPECT_EQ(joy[remote].button[b].b, joy[0].button[b].b) << "button " << b;
            }
    // left and up are -1; a push past the full one is the full one
    feed_remote_seat(remote, -7, 9, 0);
    poll_joystick();
    EXPECT_EQ(reading(remote, 0), (Reading{-127, 1, 0}));
    EXPECT_EQ(reading(remote, 1), (Reading{127, 0, 1}));
}

TEST_F(Sticks, ARemoteSeatShowsFromTheNextPollAndLetsGoWhenFreed)
{
    ASSERT_TRUE(install_sticks());
    int seat = take_remote_seat();
    ASSERT_EQ(seat, 0);
    feed_remote_seat(seat, 1, -1, 1u << 3);
    EXPECT_TRUE(released(seat)) << "nothing before the poll";
    poll_joystick();
    EXPECT_EQ(joy[seat].stick[0].axis[0].d2, 1);
    EXPECT_EQ(joy[seat].stick[0].axis[1].d1, 1);
    EXPECT_EQ(joy[seat].button[3].b, 1);

    free_remote_seat(seat);
    poll_joystick();
    EXPECT_TRUE(released(seat));
    // a freed seat, a seat never taken and seats that do not exist are not fed
    feed_remote_seat(seat, 1, 1, ~0u);
    feed_remote_seat(3, 1, 1, ~0u);
    feed_remote_seat(-1, 1, 1, ~0u);
    feed_remote_seat(SEATS, 1, 1, ~0u);
    free_remote_seat(-1);
    free_remote_seat(SEATS);
    poll_joystick();
    for (int s = 0; s < SEATS; s++)
        EXPECT_TRUE(released(s)) << s;
    // and the seat is the lowest free one again
    EXPECT_EQ(take_remote_seat(), 0);
}

TEST_F(Sticks, ARemoteSeatFedFromAnotherThreadShowsWholeFeeds)
{
    ASSERT_TRUE(install_sticks());
    int seat = take_remote_seat();
    ASSERT_EQ(seat, 0);
    // each feed pushes right with the fourth button or left without it: a
    // poll that shows half of one and half of the next mixes them
    feed_remote_seat(seat, -1, 0, 0);
    std::atomic<bool> done(false);
    std::atomic<int> feeds(0);
    std::thread network([&] {
        for (unsigned n = 0; !done; n++) {
            bool right = n % 2;
            feed_remote_seat(seat, right ? 1 : -1, 0, right ? 1u << 3 : 0);
            feeds++;
            if (n % 97 == 0) // out of step with the polls now and then
                std::this_thread::yield();
        }
    });
    // polled until both ways have been seen as well (a busy machine may
    // hand the two threads the lock in step for a while), within 10 s
    int mixed = 0, rights = 0, lefts = 0, polls = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (; (polls < 20000 || feeds < 20000 || !rights || !lefts) &&
           std::chrono::steady_clock::now() < end;
         polls++) {
        poll_joystick();
        const JOYSTICK_INFO &j = joy[seat];
        bool right = j.stick[0].axis[0].d2, left = j.stick[0].axis[0].d1;
        bool bomb = j.button[3].b;
        mixed += right == left || right != bomb;
        rights += right;
        lefts += left;
        if (polls % 89 == 0)
            std::this_thread::yield();
    }
    done = true;
    network.join();
    EXPECT_EQ(mixed, 0) << "of " << polls << " polls";
    EXPECT_GT(rights, 0);
    EXPECT_GT(lefts, 0);
}

TEST(SticksWithoutADriver, JoysticksAreWhatTheTestsSet)
{
    // the unit tests set joy[] themselves: no driver, nothing polled over it
    joy[2].stick[0].axis[0].d2 = 1;
    joy[2].button[3].b = 1;
    poll_joystick();
    EXPECT_EQ(joy[2].stick[0].axis[0].d2, 1);
    EXPECT_EQ(joy[2].button[3].b, 1);
}

} // namespace
