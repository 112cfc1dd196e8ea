/*
 * Fills pads from a list of files through the shared pad file loader and counts how many loaded
 * and how many were skipped. The constructor queues one load per pad and sets a countdown, and
 * each completion calls fileDone. The last completion reports the totals once, and describe turns
 * those totals into a status line.
 */
#include "PadBatchImport.h"

#include "engine/soundboard/PadFileLoader.h"

// With twelve pads, chosen 15, loaded 11 and skipped 1 gives "11 pads loaded, 1 skipped
// (unsupported format) -- only the first 12 of 15 selected files were used".
juce::String PadBatchImport::describe (const Result& result)
{
    auto text = juce::String (result.loaded) + " pad" + (result.loaded == 1 ? "" : "s") + " loaded";

    if (result.skipped > 0)
        text << ", " << result.skipped << " skipped (unsupported format)";

    if (result.chosen > SoundboardEngine::numPads)
        text << " -- only the first " << SoundboardEngine::numPads << " of " << result.chosen << " selected files were used";

    return text;
}

PadBatchImport::PadBatchImport (PadFileLoader& loader, const juce::Array<juce::File>& files,
                                std::function<void (Result)> whenFinished)
    : onFinished (std::move (whenFinished))
{
    result.chosen = files.size();
    // Files past the last pad are counted in chosen but never queued.
    const auto count = juce::jmin (files.size(), (int) SoundboardEngine::numPads);
    // The countdown is set before any load is queued, so a file that fails at once cannot bring it
    // to zero early. With no files it stays 0, so onFinished is never called and isFinished is
    // already true.
    remaining = count;

    // A load can finish after this object is deleted. The weak reference then yields null, and the
    // result is dropped.
    juce::WeakReference<PadBatchImport> weak (this);

    for (int pad = 0; pad < count; ++pad)
    {
        const auto queued = loader.loadFirstReadable (pad, { files[pad] }, [weak] (bool loaded)
                                                      {
                                                          if (auto* self = weak.get())
                                                              self->fileDone (loaded);
                                                      });

        // An empty path never reaches the loader.
        if (! queued)
            fileDone (false);
    }
}

void PadBatchImport::fileDone (bool loaded)
{
    // Both counters are int lvalues, so the conditional picks which one to increment.
    ++(loaded ? result.loaded : result.skipped);

    // Only the completion that takes the countdown to zero reports. If every file fails to queue,
    // that report happens inside the constructor.
    if (--remaining == 0 && onFinished != nullptr)
        onFinished (result);
}
