#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

/** A typeface that draws each character with the first font of the system that has
    it: the primary typeface first, then fonts that cover other scripts (Chinese,
    Japanese and Korean in "Droid Sans Fallback", symbols and emoji in "Symbola"),
    then any other installed font. JUCE 7 on Linux has no fallback of its own: a font
    without a character draws its empty box.

    Names that users type (pads, presets) are drawn through fontFor, which keeps the
    plain font for text the font can draw, so ordinary text looks exactly as before.
    Which font draws a character is found once per character and kept.

    Colour emoji fonts cannot be used: JUCE 7 reads only outline glyphs, so emoji
    draw as Symbola's black-and-white shapes. Regular sans-serif font collections
    (".ttc", such as Noto Sans CJK), which JUCE 7 does not list, are read from their
    files (the first font of each) when no listed font has a character. */
class FallbackTypeface : public juce::Typeface
{
public:
    /** The font to draw text in: base itself when base's typeface has every
        character of the text, else base's size drawn through the fallback typeface
        made for base's typeface. */
    static juce::Font fontFor (const juce::String& text, const juce::Font& base);

    /** base's size drawn through the fallback typeface made for base's typeface, for
        text not known in advance (a field the user types into): what base's typeface
        has draws exactly as in base. */
    static juce::Font withFallback (const juce::Font& base);

    /** True when the typeface has a real glyph for the character (not the empty box
        a font draws for characters it lacks). White space counts as drawn. */
    static bool hasGlyph (juce::Typeface& typeface, juce::juce_wchar character);

    explicit FallbackTypeface (juce::Typeface::Ptr primaryTypeface);

    /** The typeface that draws the character: the primary one when no font has it. */
    juce::Typeface::Ptr typefaceFor (juce::juce_wchar character);

    /** True when the primary typeface lacks a character of the text that another font has. */
    bool needsFallback (const juce::String& text);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    /** Calls the function for each run of characters that one typeface draws. */
    template <typename Function>
    void forEachRun (const juce::String& text, Function&& function);

    juce::Typeface* loadFallback (size_t index);

    juce::Typeface::Ptr primary;
    juce::StringArray fallbackNames;                       // families, then collection files, in the order tried
    std::vector<juce::Typeface::Ptr> fallbacks;            // loaded when first needed
    std::unordered_map<juce::juce_wchar, juce::Typeface*> chosen;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};
