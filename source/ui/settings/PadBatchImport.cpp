#include "PadBatchImport.h"

#include "engine/soundboard/SoundboardEngine.h"

juce::String PadBatchImport::describe (const Result& result)
{
    auto text = juce::String (result.loaded) + " pad" + (result.loaded == 1 ? "" : "s") + " loaded";

    if (result.skipped > 0)
        text << ", " << result.skipped << " skipped (unsupported format)";

    if (result.chosen > SoundboardEngine::numPads)
        text << " -- only the first " << SoundboardEngine::numPads << " of " << result.chosen << " selected files were used";

    return text;
}

PadBatchImport::PadBatchImport (SoundboardEngine& engine, juce::Array<juce::File> filesToLoad,
                                std::function<void (Result)> whenFinished)
    : juce::Thread ("ZORVIK pad import"),
      soundboard (engine),
      files (std::move (filesToLoad)),
      onFinished (std::move (whenFinished))
{
    startThread();
}

PadBatchImport::~PadBatchImport()
{
    // Every load runs to its end: a user who closes the window keeps the pads they chose.
    stopThread (-1);
}

void PadBatchImport::run()
{
    Result result;
    result.chosen = files.size();

    for (int pad = 0; pad < juce::jmin (files.size(), (int) SoundboardEngine::numPads); ++pad)
    {
        if (soundboard.loadPad (pad, files[pad]))
            ++result.loaded;
        else
            ++result.skipped;
    }

    finished = true;

    juce::WeakReference<PadBatchImport> weak (this);
    juce::MessageManager::callAsync ([weak, result]
                                     {
                                         if (auto* self = weak.get())
                                             if (self->onFinished != nullptr)
                                                 self->onFinished (result);
                                     });
}
