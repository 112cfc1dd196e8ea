/*
 * A Typeface that draws each character with the primary font when that font has a real glyph for
 * it, and otherwise with the first fallback that does. Fallbacks are ordered: preferred names,
 * then every installed font name, then sans-serif .ttc files found on disk; each is loaded only
 * when first needed. Each character's choice is cached in chosen under a lock, and one wrapper per
 * primary name and style lives in a process-wide cache. fontFor swaps in the wrapper only for
 * non-ASCII text that some character needs it for; width and glyph positions are measured by
 * splitting text into runs of one typeface.
 */
#include "FallbackTypeface.h"

#include <map>

namespace
{
    /** Fonts tried before all others, in order, when they are installed. */
    const char* const preferredFallbacks[] { "Droid Sans Fallback", "Symbola", "DejaVu Sans" };

    /** A character that no font has: what a font draws for it is its empty box. */
    constexpr juce::juce_wchar missingCharacter = 0xFFFF;

    /** One fallback typeface per primary typeface, for the whole process; released
        when JUCE shuts down, before the font engine goes. */
    class FallbackCache : private juce::DeletedAtShutdown
    {
    public:
        // Clearing the singleton pointer means a later getInstance builds a new cache instead of
        // returning a deleted one.
        ~FallbackCache() override   { clearSingletonInstance(); }

        juce::Typeface::Ptr get (const juce::Typeface::Ptr& primary)
        {
            const juce::ScopedLock sl (lock);
            // Keyed by name and style; operator[] inserts an empty pointer on first lookup, which
            // is filled on the next line.
            auto& entry = typefaces[primary->getName() + "\n" + primary->getStyle()];

            if (entry == nullptr)
                entry = new FallbackTypeface (primary);

            return entry;
        }

        JUCE_DECLARE_SINGLETON (FallbackCache, false)

    private:
        std::map<juce::String, juce::Typeface::Ptr> typefaces;
        juce::CriticalSection lock;
    };

    JUCE_IMPLEMENT_SINGLETON (FallbackCache)

    /** The regular sans-serif font collections (".ttc", such as Noto Sans CJK, the
        only font here with every Korean syllable), which JUCE 7 does not list: read
        from their files, last, and only when a character needs one. Bold and serif
        collections are left out, so a character that no font has never loads them all. */
    const juce::StringArray& fontCollectionFiles()
    {
        // Filled once per process by the static initialiser, so the folders are scanned at most
        // once.
        static const juce::StringArray files = []
        {
            juce::StringArray found;

            for (const auto* folder : { "/usr/share/fonts", "/usr/local/share/fonts", "~/.fonts" })
                for (const auto& file : juce::File (folder).findChildFiles (juce::File::findFiles, true, "*Sans*Regular*.ttc"))
                    found.add (file.getFullPathName());

            // Sorted so the order of the collection files does not depend on the order the file
            // system lists them.
            found.sort (true);
            return found;
        }();

        return files;
    }

    bool isAscii (const juce::String& text)
    {
        // Any code point of 128 or more makes the text non-ASCII; empty text counts as ASCII.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (p.getAndAdvance() >= 128)
                return false;

        return true;
    }
} // namespace

juce::Font FallbackTypeface::fontFor (const juce::String& text, const juce::Font& base)
{
    // ASCII text always keeps the base font.
    if (isAscii (text))
        return base;

    auto primary = base.getTypefacePtr();

    if (primary == nullptr)
        return base;

    auto fallback = FallbackCache::getInstance()->get (primary);

    // The cached entry is always a FallbackTypeface, so the cast lets us ask it per character.
    if (! static_cast<FallbackTypeface&> (*fallback).needsFallback (text))
        return base;

    return withFallback (base);
}

juce::Font FallbackTypeface::withFallback (const juce::Font& base)
{
    auto primary = base.getTypefacePtr();

    // A font that already wraps a fallback is returned as it is, so wrappers never nest.
    if (primary == nullptr || dynamic_cast<FallbackTypeface*> (primary.get()) != nullptr)
        return base;

    // Height, horizontal scale, kerning and underline are copied from the base font onto the
    // wrapper.
    juce::Font font (FallbackCache::getInstance()->get (primary));
    font.setHeight (base.getHeight());
    font.setHorizontalScale (base.getHorizontalScale());
    font.setExtraKerningFactor (base.getExtraKerningFactor());
    font.setUnderline (base.isUnderlined());
    return font;
}

bool FallbackTypeface::hasGlyph (juce::Typeface& typeface, juce::juce_wchar character)
{
    // Whitespace and control characters count as present, so they never trigger a fallback.
    if (juce::CharacterFunctions::isWhitespace (character) || character < 32)
        return true;

    juce::Path glyph, box;

    if (! typeface.getOutlineForGlyph ((int) character, glyph) || glyph.isEmpty())
        return false;

    // A font that draws its missing-character box for this character is treated as lacking it.
    typeface.getOutlineForGlyph ((int) missingCharacter, box);
    return ! (glyph == box);
}

FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr primaryTypeface)
    : juce::Typeface (primaryTypeface->getName() + " with fallback", primaryTypeface->getStyle()),
      primary (std::move (primaryTypeface))
{
    // Search order: the preferred names that are installed, then every other installed name once
    // each, minus the primary itself, then the collection files.
    const auto installed = juce::Font::findAllTypefaceNames();

    for (auto* name : preferredFallbacks)
        if (installed.contains (name))
            fallbackNames.add (name);

    for (const auto& name : installed)
        fallbackNames.addIfNotAlreadyThere (name);

    fallbackNames.removeString (primary->getName());

    fallbackNames.addArray (fontCollectionFiles());
    // One slot per name, all empty until loadFallback fills them.
    fallbacks.resize ((size_t) fallbackNames.size());
}

juce::Typeface* FallbackTypeface::loadFallback (size_t index)
{
    // An empty slot means not yet loaded; a load that gives nothing leaves it empty, so it is
    // tried again for the next new character.
    if (fallbacks[index] == nullptr)
    {
        const auto& name = fallbackNames[(int) index];

        // Absolute paths are the collection files, which are loaded from their bytes rather than
        // by name.
        if (juce::File::isAbsolutePath (name))
        {
            juce::MemoryBlock data;

            if (juce::File (name).loadFileAsData (data) && data.getSize() > 0)
                fallbacks[index] = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        }
        else
        {
            // Named fonts are opened in their Regular style; the 10 pt height does not affect the
            // typeface returned.
            fallbacks[index] = juce::Font (name, "Regular", 10.0f).getTypefacePtr();
        }
    }

    return fallbacks[index].get();
}

juce::Typeface::Ptr FallbackTypeface::typefaceFor (juce::juce_wchar character)
{
    // The lock serialises reads and fills of chosen together with the lazy fallback loads.
    const juce::ScopedLock sl (lock);

    if (const auto found = chosen.find (character); found != chosen.end())
        return found->second;

    // When no font has the character, primary is cached for it and draws its own missing box.
    juce::Typeface* result = primary.get();

    if (! hasGlyph (*primary, character))
    {
        for (size_t i = 0; i < fallbacks.size(); ++i)
        {
            auto* candidate = loadFallback (i);

            if (candidate != nullptr && hasGlyph (*candidate, character))
            {
                result = candidate;
                break;
            }
        }
    }

    chosen[character] = result;
    return result;
}

bool FallbackTypeface::needsFallback (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (typefaceFor (p.getAndAdvance()) != primary)
            return true;

    return false;
}

template <typename Function>
void FallbackTypeface::forEachRun (const juce::String& text, Function&& function)
{
    // Each run is the longest stretch with one typeface: for "ab한c", if only 한 needs a fallback,
    // the runs are "ab", "한" and "c".
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto start = p;
        auto typeface = typefaceFor (*p);
        int length = 0;

        while (! p.isEmpty() && typefaceFor (*p) == typeface)
        {
            p.getAndAdvance();
            ++length;
        }

        function (*typeface, juce::String (start, (size_t) length));
    }
}

// Metrics come from the primary alone, so line height does not change when a fallback draws some
// characters.
float FallbackTypeface::getAscent() const                 { return primary->getAscent(); }
float FallbackTypeface::getDescent() const                { return primary->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const   { return primary->getHeightToPointsFactor(); }

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    float width = 0.0f;
    forEachRun (text, [&width] (juce::Typeface& typeface, const juce::String& run) { width += typeface.getStringWidth (run); });
    return width;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // Offsets are chained across runs: runs with offsets [0, 5, 10] and [0, 7] give [0, 5, 10,
    // 17], each run after the first shifted by the total width of those before it.
    xOffsets.add (0.0f);
    float x = 0.0f;

    forEachRun (text, [&] (juce::Typeface& typeface, const juce::String& run)
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        typeface.getGlyphPositions (run, runGlyphs, runOffsets);
        glyphs.addArray (runGlyphs);

        for (int i = 1; i < runOffsets.size(); ++i)
            xOffsets.add (x + runOffsets[i]);

        x += runOffsets.getLast();
    });
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // The glyph number is taken as the character code to choose which typeface draws it.
    return typefaceFor ((juce::juce_wchar) glyphNumber)->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    return typefaceFor ((juce::juce_wchar) glyphNumber)->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
