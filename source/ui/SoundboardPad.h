#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "widgets/LeftButtonGuard.h"

/** One pad of the stage view: a rounded tile that shows its sample's name (or an
    invitation to load one), lights up while the sample plays, accepts audio files
    dragged onto it and turns mouse input into callbacks.

    The pad knows nothing of the soundboard engine: its owner feeds it the engine's
    state (loaded, loading, playing, name, and why an assigned file is not loaded)
    and does the engine calls. A pad whose file is not loaded answers a click as an
    empty pad does, so loading a file is how the user tries again. */
class SoundboardPad : public juce::Component,
                      public juce::FileDragAndDropTarget
{
public:
    explicit SoundboardPad (int padIndex);
    ~SoundboardPad() override;

    /** Left press on a pad without a sample. */
    std::function<void()> onClickEmpty;
    /** Left press on a pad with a sample, and the release of any left press. */
    std::function<void()> onPress, onRelease;
    /** Right press, whether the pad has a sample or not. */
    std::function<void()> onRightClick;
    /** Every path of a drop, in the order the drag gave them. */
    std::function<void (const juce::StringArray&)> onFilesDropped;

    /** Each setter repaints only when its value changes. */
    void setDisplayName (const juce::String& newName);
    void setLoaded (bool hasSample);
    void setLoading (bool isLoading);
    void setPlaying (bool isPlaying);

    /** For a pad without a sample: the name of the file assigned to it that is not
        loaded, and why, in one line. Both empty when there is nothing to tell. */
    void setNotLoaded (const juce::String& fileName, const juce::String& reason);

    const juce::String& getDisplayName() const noexcept  { return displayName; }
    bool isLoaded() const noexcept                       { return loaded; }
    bool isLoading() const noexcept                      { return loading; }
    bool isPlaying() const noexcept                      { return playing; }
    bool isDragHovering() const noexcept                 { return dragHover; }
    int getPadIndex() const noexcept                     { return padIndex; }

    /** The colour the tile is filled with in the current state and theme. */
    juce::Colour getTileColour() const;

    /** The text drawn on the tile in the current state. */
    juce::String getTileText() const;

    /** True when the path names one of the audio file types a pad takes (by its
        extension, whatever its case). */
    static bool hasPadFileExtension (const juce::String& path);

    /** The file patterns of the pad-file chooser. */
    static const char* const filePatterns;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:

    const int padIndex;
    LeftButtonGuard presses;
    juce::String displayName;
    bool loaded = false;
    bool loading = false;
    bool playing = false;
    bool dragHover = false;
    juce::String notLoadedName, notLoadedReason;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPad)
};
