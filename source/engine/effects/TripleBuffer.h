#pragma once

#include <array>
#include <atomic>
#include <utility>

/** Hands the latest value from one thread to another without locks, waiting or
    allocation on either side.

    Three slots: the writer fills its own slot and swaps it with the shared middle
    slot; the reader swaps the middle slot in when it holds something new. Each slot
    belongs to exactly one side at a time, so a value is never read while written.
    Values the reader never took are overwritten (and so destroyed) by the writer.

    One writing thread and one reading thread at a time; which threads they are may
    change as long as a change never overlaps the other side's use of that role. */
template <typename Value>
class TripleBuffer
{
public:
    TripleBuffer() = default;

    /** Every slot starts as a copy of the given value. */
    explicit TripleBuffer (const Value& initial)
    {
        for (auto& slot : slots)
            slot = initial;
    }

    //==============================================================================
    /** Writer side: the slot to fill before calling publish(). */
    Value& back() noexcept              { return slots[(size_t) backIndex]; }

    /** Writer side: makes the back slot the newest value. */
    void publish() noexcept
    {
        backIndex = middle.exchange (backIndex | freshFlag, std::memory_order_acq_rel) & indexMask;
    }

    /** Writer side: fills the back slot and publishes it. */
    void write (Value value)
    {
        back() = std::move (value);
        publish();
    }

    //==============================================================================
    /** Reader side: takes the newest value if one was published since the last call.
        Returns true when front() changed. */
    bool pull() noexcept
    {
        if ((middle.load (std::memory_order_acquire) & freshFlag) == 0)
            return false;

        frontIndex = middle.exchange (frontIndex, std::memory_order_acq_rel) & indexMask;
        return true;
    }

    /** Reader side: the value taken by the last pull() (or the initial value). */
    Value& front() noexcept             { return slots[(size_t) frontIndex]; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4;

    std::array<Value, 3> slots {};
    int backIndex = 0;
    std::atomic<int> middle { 1 };
    int frontIndex = 2;
};
