/*
 * Wraps each stream a decoder gets for the file in one that checks the input's cancel flag before
 * every read and seek, and stamps the input's shared read clocks around each read so another
 * thread can see a read that waits. open() takes the given source or the file itself and wraps
 * what it gets; the static helpers are shared by the readers.
 */
#include "PadInput.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The file's stream behind a check of the input's cancel flag. Its reads go to the
    file as they come (a decoder reads in pieces of its own), each one noted while it
    waits and when it returns. */
class PadInput::Stream : public juce::InputStream
{
public:
    Stream (PadInput& ownerToUse, std::unique_ptr<juce::InputStream> fileToRead)
        : owner (ownerToUse), in (std::move (fileToRead)), totalLength (in->getTotalLength())
    {
    }

    juce::int64 getTotalLength() override   { return totalLength; }
    juce::int64 getPosition() override       { return in->getPosition(); }
    bool isExhausted() override              { return owner.isCancelled() || in->isExhausted(); }

    bool setPosition (juce::int64 newPosition) override
    {
        return ! owner.isCancelled() && in->setPosition (newPosition);
    }

    int read (void* destination, int maxBytes) override
    {
        if (owner.isCancelled())
            return 0;

        // nowMs is never 0, so a watcher reads any nonzero value here as a read still inside the
        // system.
        owner.readSinceMs.store (nowMs(), std::memory_order_release);
        const auto got = in->read (destination, maxBytes);
        // Cleared before lastReadMs is stamped, so a finished read never still shows as waiting.
        owner.readSinceMs.store (0, std::memory_order_release);
        owner.lastReadMs.store (nowMs(), std::memory_order_release);

        // Whatever came back once the input was cancelled is not handed on.
        return owner.isCancelled() ? 0 : got;
    }

private:
    PadInput& owner;
    const std::unique_ptr<juce::InputStream> in;
    // Taken once at opening; later lengths of the file are not seen.
    const juce::int64 totalLength;
};

//==============================================================================
PadInput::PadInput (juce::File fileToRead, Source sourceToUse)
    : file (std::move (fileToRead)), source (std::move (sourceToUse))
{
}

PadInput::~PadInput() = default;

std::unique_ptr<juce::InputStream> PadInput::open()
{
    if (isCancelled())
        return {};

    std::unique_ptr<juce::InputStream> in;

    if (source != nullptr)
    {
        in = source (file);
    }
    else
    {
        auto fileStream = std::make_unique<juce::FileInputStream> (file);

        // A file that failed to open gives null, not a stream that reads nothing.
        if (! fileStream->failedToOpen())
            in = std::move (fileStream);
    }

    if (in == nullptr)
        return {};

    return std::make_unique<Stream> (*this, std::move (in));
}

void PadInput::cancel() noexcept
{
    cancelled.store (true, std::memory_order_release);
}

bool PadInput::isAtItsEnd (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    // An unknown length (negative) never counts as the end; with a total of 100, position 100 is
    // the end and 99 is not.
    return total >= 0 && stream.getPosition() >= total;
}

juce::uint32 PadInput::nowMs() noexcept
{
    const auto now = juce::Time::getMillisecondCounter();
    return now == 0 ? 1 : now;
}

void PadInput::silenceRest (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                            int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    for (int ch = 0; ch < numDestChannels; ++ch)
        if (destChannels[ch] != nullptr)
            juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer, numSamples);
}
