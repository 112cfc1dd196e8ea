#include <gtest/gtest.h>

#include "engine/effects/TripleBuffer.h"

#include <thread>

// The lock-free hand-over between the audio thread and the message thread.

TEST (TripleBuffer, ReaderSeesTheNewestValueOnlyOnce)
{
    TripleBuffer<int> buffer (7);
    EXPECT_FALSE (buffer.pull());
    EXPECT_EQ (buffer.front(), 7);

    buffer.write (1);
    buffer.write (2);
    EXPECT_TRUE (buffer.pull());
    EXPECT_EQ (buffer.front(), 2) << "a value overtaken before it was read is skipped";
    EXPECT_FALSE (buffer.pull());
    EXPECT_EQ (buffer.front(), 2);

    buffer.write (3);
    EXPECT_TRUE (buffer.pull());
    EXPECT_EQ (buffer.front(), 3);
}

// A value is never seen half written, and the reader never goes back in time.
TEST (TripleBuffer, HandsOverWholeValuesBetweenThreads)
{
    struct Record { int a = 0, b = 0, c = 0, d = 0; };
    TripleBuffer<Record> buffer;
    constexpr int count = 200000;

    std::thread writer ([&]
    {
        for (int i = 1; i <= count; ++i)
            buffer.write ({ i, i, i, i });
    });

    int last = 0;

    while (last < count)
    {
        if (! buffer.pull())
        {
            std::this_thread::yield();
            continue;
        }

        const auto r = buffer.front();
        ASSERT_TRUE (r.a == r.b && r.b == r.c && r.c == r.d) << r.a << " " << r.b << " " << r.c << " " << r.d;
        ASSERT_GT (r.a, last);
        last = r.a;
    }

    writer.join();
}
