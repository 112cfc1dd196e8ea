/*
 * Holds the ten fixed theme palettes and the one process-wide current theme index, which is read
 * from the settings file on first use, saved on each change and announced through a shared
 * ChangeBroadcaster. Background pictures are looked up by theme index from embedded data. Their
 * scaled copy for painting is cached for the last size asked for, and each theme's panel surface
 * range is cached per theme. Contrast helpers use the WCAG luminance formula to choose colours or
 * adjust them until they reach a required ratio against given backgrounds.
 */
#include "Themes.h"

#include "BinaryData.h"
#include "DecodedImage.h"
#include "engine/DataFiles.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
    // Each value is written as 0xAARRGGBB, so the top byte is the alpha.
    juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }

    // The parameters are positional and nearly all have one type, so an argument moved one place
    // still compiles but paints the wrong part. Keep each table row in this order.
    ThemePalette makePalette (const char* name,
                              juce::uint32 background, juce::uint32 panel, juce::uint32 panelInset,
                              juce::uint32 outline, juce::uint32 outlineStrong, juce::uint32 accent,
                              juce::uint32 toggleOn, juce::uint32 warning, juce::uint32 text,
                              juce::uint32 textSecondary, juce::uint32 textDim, juce::uint32 hoverText,
                              juce::uint32 textSecondaryAlt, bool darkPanelsOverImage,
                              juce::uint32 textOnAccent, juce::uint32 comboText)
    {
        ThemePalette p;
        p.name = name;
        p.background = argb (background);
        p.panel = argb (panel);
        p.panelInset = argb (panelInset);
        p.outline = argb (outline);
        p.outlineStrong = argb (outlineStrong);
        p.accent = argb (accent);
        p.accentAlt = argb (accent);    // the same as the accent in every theme
        p.toggleOn = argb (toggleOn);
        p.warning = argb (warning);
        p.text = argb (text);
        p.textSecondary = argb (textSecondary);
        p.textDim = argb (textDim);
        p.hoverText = argb (hoverText);
        p.textSecondaryAlt = argb (textSecondaryAlt);
        p.darkPanelsOverImage = darkPanelsOverImage;
        p.textOnAccent = argb (textOnAccent);
        p.comboText = argb (comboText);
        return p;
    }

    // The cases follow the order of the palette table: 4 Dino Jungle, 6 Cat, 7 Mocha, 8 Crimson, 9
    // Quillo. Every other index gets the empty entry. The statics are built together on the first
    // call and live for the whole process.
    DecodedImage& backgroundImage (int index)
    {
        static DecodedImage dino   { BinaryData::dino_jungle_bg_png,     (size_t) BinaryData::dino_jungle_bg_pngSize };
        static DecodedImage cat    { BinaryData::cat_background_png,     (size_t) BinaryData::cat_background_pngSize };
        static DecodedImage mocha  { BinaryData::mocha_background_png,   (size_t) BinaryData::mocha_background_pngSize };
        static DecodedImage crimson { BinaryData::crimson_background_png, (size_t) BinaryData::crimson_background_pngSize };
        static DecodedImage quillo { BinaryData::quillo_background_png,  (size_t) BinaryData::quillo_background_pngSize };
        static DecodedImage none { nullptr, 0 };

        switch (index)
        {
            case 4:  return dino;
            case 6:  return cat;
            case 7:  return mocha;
            case 8:  return crimson;
            case 9:  return quillo;
            default: return none;
        }
    }

    struct ScaledBackground
    {
        // A theme of -1 matches no clamped index, so the first request always scales.
        int theme = -1, width = 0, height = 0;
        juce::Image image;
    };
} // namespace

int clampThemeIndex (int index) noexcept
{
    // For example, -3 gives 0 and 12 gives 9. Every lookup below goes through this, so no index
    // can read outside the table.
    return juce::jlimit (0, numThemes - 1, index);
}

const std::array<ThemePalette, numThemes>& getThemePalettes()
{
    // Built once, on the first call. The row order is the theme index used by the menu, the
    // settings file and the picture, icon and accent lookups, so reordering rows changes all of
    // them.
    static const std::array<ThemePalette, numThemes> palettes {{
        makePalette ("Spotlight Gold", 0xFF0D0E12, 0xFF1A1C22, 0xFF15161B, 0xFF33363F, 0xFF55585F, 0xFFE3A548,
                     0xFF4FC3A1, 0xFFD4533E, 0xFFFFFFFF, 0xFFB8BCC4, 0xFF7A7D85, 0xFFFFFFFF, 0xFFB8BCC4,
                     false, 0xFF0D0E12, 0xFFFFFFFF),
        makePalette ("Ocean Blue", 0xFF0B1118, 0xFF121A24, 0xFF0D141C, 0xFF223044, 0xFF3B4B5E, 0xFF4DB3FF,
                     0xFF43D39E, 0xFFFF5E57, 0xFFEAF6FF, 0xFFA6B7C9, 0xFF708699, 0xFFEAF6FF, 0xFFA6B7C9,
                     false, 0xFF0B1118, 0xFFEAF6FF),
        makePalette ("Neon Stage", 0xFF080710, 0xFF140E1A, 0xFF0F0A14, 0xFF2A1D36, 0xFF4A2B5E, 0xFFFF2ED1,
                     0xFF39D08C, 0xFFFF4B5C, 0xFFFFFFFF, 0xFFC7B2D9, 0xFF8D7A9D, 0xFFFFFFFF, 0xFFC7B2D9,
                     false, 0xFF080710, 0xFFFFFFFF),
        makePalette ("Graphite Mono", 0xFF0E0E0F, 0xFF171717, 0xFF122212, 0xFF2A2A2D, 0xFF47484B, 0xFFD0D0D0,
                     0xFF4CC38E, 0xFFFF5252, 0xFFF0F0F0, 0xFFB5B5B5, 0xFF767676, 0xFFF0F0F0, 0xFFB5B5B5,
                     false, 0xFF0E0E0F, 0xFFF0F0F0),
        makePalette ("Dino Jungle", 0xFF0C140E, 0xFF162318, 0xFF0F1A10, 0xFF2A3A28, 0xFF4A5C4C, 0xFF9BE65B,
                     0xFF5DD67E, 0xFFFF684D, 0xFFE5F5E1, 0xFFB1C7B2, 0xFF77917A, 0xFFE5F5E1, 0xFFB1C7B2,
                     true, 0xFF0C140E, 0xFFE5F5E1),
        makePalette ("Tube Warmth", 0xFF0E0E08, 0xFF1B1611, 0xFF14100C, 0xFF3A2F24, 0xFF5A4732, 0xFFFFB064,
                     0xFF56D19A, 0xFFFF6A57, 0xFFF5F1EB, 0xFFC7BDAE, 0xFF8A7F6E, 0xFFF5F1EB, 0xFFC7BDAE,
                     false, 0xFF0E0E08, 0xFFF5F1EB),
        // Cat's labels are a cream light enough to read on its frames wherever the
        // picture shows through them.
        makePalette ("Cat", 0xFFBB8B5D, 0xFF231F20, 0xFF1A1613, 0xFF6B4A2E, 0xFF8B6440, 0xFFF39C12,
                     0xFFF39C12, 0xFFD4453E, 0xFFF7EAD9, 0xFFD6C7B0, 0xFF9C8B75, 0xFF231F20, 0xFF4A3F35,
                     true, 0xFF231F20, 0xFFF7EAD9),
        makePalette ("Mocha", 0xFFBB8B5D, 0xFFE4CDAE, 0xFFD2B896, 0xFF6B4A2E, 0xFF8B6440, 0xFF5C3A21,
                     0xFFC08552, 0xFFD4453E, 0xFF231F20, 0xFF231F20, 0xFF5C4F42, 0xFF231F20, 0xFF4A3F35,
                     false, 0xFF231F20, 0xFF231F20),
        // Crimson's accent is lighter than its toggle colour, so its arcs and thumbs
        // read on its near-black panels.
        makePalette ("Crimson", 0xFF171718, 0xFF1A1A1C, 0xFF151416, 0xFF2C2C2E, 0xFF45454A, 0xFFC8303A,
                     0xFF9C2628, 0xFFFFB020, 0xFFFFFFFF, 0xFFB8BCC4, 0xFF7A7D85, 0xFFFFFFFF, 0xFFB8BCC4,
                     false, 0xFFFFFFFF, 0xFFFFFFFF),
        makePalette ("Quillo", 0xFF0A0A0A, 0xFF0A0A0A, 0xFF050505, 0xFF2A2A2A, 0xFF454545, 0xFFA7E00B,
                     0xFFD4127E, 0xFFFF3B30, 0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFFFFFFFF, 0xFFC0C0C0,
                     false, 0xFFFFFFFF, 0xFFFFFFFF),
    }};

    return palettes;
}

const ThemePalette& getThemePalette (int index)
{
    return getThemePalettes()[(size_t) clampThemeIndex (index)];
}

const ThemePalette& getCurrentThemePalette()
{
    return getThemePalette (getCurrentThemeIndex());
}

juce::String getThemeName (int index)
{
    return getThemePalette (index).name;
}

int& getCurrentThemeIndex()
{
    // A function-local static, read from the file on the first call only. Writing through the
    // returned reference skips both saving and the broadcast.
    static int current = readThemeIndexFile();
    return current;
}

void setCurrentTheme (int index)
{
    index = clampThemeIndex (index);
    auto& current = getCurrentThemeIndex();

    // Returning early here keeps re-choosing the current theme from writing the file or waking
    // listeners.
    if (index == current)
        return;

    current = index;
    saveThemeIndex (index);
    // sendChangeMessage posts the callback to the message thread rather than calling listeners
    // now.
    getThemeChangeBroadcaster().sendChangeMessage();
}

juce::ChangeBroadcaster& getThemeChangeBroadcaster()
{
    static juce::ChangeBroadcaster broadcaster;
    return broadcaster;
}

void addThemeListener (juce::ChangeListener* listener)
{
    getThemeChangeBroadcaster().addChangeListener (listener);
}

void removeThemeListener (juce::ChangeListener* listener)
{
    getThemeChangeBroadcaster().removeChangeListener (listener);
}

juce::Image getThemeBackgroundImage (int index)
{
    return backgroundImage (clampThemeIndex (index)).get();
}

bool themeHasBackgroundImage (int index)
{
    return getThemeBackgroundImage (index).isValid();
}

juce::Image getScaledThemeBackground (int index, int width, int height)
{
    index = clampThemeIndex (index);
    static ScaledBackground cached;

    // Only one entry is kept, so painting two sizes or two themes in turn rescales on every call.
    if (cached.theme == index && cached.width == width && cached.height == height)
        return cached.image;

    const auto source = getThemeBackgroundImage (index);
    juce::Image scaled;

    // With no picture, or with a zero or negative size, the result is a null image, and that null
    // result is cached as well.
    if (source.isValid() && width > 0 && height > 0)
    {
        // Cover the whole area: scale uniformly by the larger ratio, centre, crop.
        scaled = juce::Image (juce::Image::RGB, width, height, true);
        juce::Graphics g (scaled);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::fillDestination);
        g.drawImageTransformed (source,
                                placement.getTransformToFit (source.getBounds().toFloat(),
                                                             juce::Rectangle<float> ((float) width, (float) height)));
    }

    // juce::Image shares its pixel data, so callers get the cached pixels themselves and must not
    // draw into the returned image.
    cached = { index, width, height, scaled };
    return scaled;
}

juce::Colour getPanelFillColour (int index)
{
    const auto& palette = getThemePalette (index);

    // Over a background picture the panel lets some of it through.
    if (! themeHasBackgroundImage (index))
        return palette.panel;

    // Alpha 140 of 255 is about 55 percent opaque; alpha 230 is about 90 percent.
    return palette.darkPanelsOverImage ? juce::Colours::black.withAlpha ((juce::uint8) 140)
                                       : palette.panel.withAlpha ((juce::uint8) 230);
}

std::pair<juce::Colour, juce::Colour> getPanelSurfaceRange (int index)
{
    index = clampThemeIndex (index);
    // One slot per theme, filled on first request and never cleared.
    static std::array<std::optional<std::pair<juce::Colour, juce::Colour>>, numThemes> ranges;
    auto& range = ranges[(size_t) index];

    if (range)
        return *range;

    const auto fill = getPanelFillColour (index);
    range = std::make_pair (fill, fill);

    if (const auto picture = getThemeBackgroundImage (index); picture.isValid())
    {
        // A small copy has the picture's light and dark parts, without its detail.
        const auto small = picture.rescaled (64, 36, juce::Graphics::mediumResamplingQuality);
        std::vector<std::pair<double, juce::Colour>> shown;

        for (int y = 0; y < small.getHeight(); ++y)
            for (int x = 0; x < small.getWidth(); ++x)
            {
                // Each pixel is made opaque and the panel fill is laid over it, giving the colour
                // the panel actually shows there.
                const auto colour = small.getPixelAt (x, y).withAlpha (1.0f).overlaidWith (fill);
                // Contrast against black rises with luminance, so it serves as a brightness key
                // for sorting.
                shown.emplace_back (contrastRatio (colour, juce::Colours::black), colour);
            }

        std::sort (shown.begin(), shown.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        // With 2304 samples this takes entries 230 and 2073 of the sorted list: the darkest and
        // lightest colours once the extreme tenths are left out.
        range = std::make_pair (shown[shown.size() / 10].second, shown[shown.size() * 9 / 10].second);
    }

    return *range;
}

juce::Image getThemeTitleIcon (int index)
{
    // The icon is decoded only the first time theme 6 asks for it.
    if (clampThemeIndex (index) != 6)
        return {};

    static DecodedImage icon { BinaryData::paw_icon_png, (size_t) BinaryData::paw_icon_pngSize };
    return icon.get();
}


juce::Colour getModuleAccentColour (int themeIndex, int module)
{
    static constexpr juce::uint32 quilloAccents[] { 0xFFA7E00B, 0xFF25B0E9, 0xFFEE1489, 0xFFCC823D, 0xFF9B5DE5 };

    // Transparent black, with alpha 0, tells callers there is no module accent. Module numbers
    // outside 0..4 get it even in theme 9.
    if (clampThemeIndex (themeIndex) != 9 || module < 0 || module >= (int) std::size (quilloAccents))
        return juce::Colours::transparentBlack;

    return juce::Colour (quilloAccents[module]);
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            const double v = channel / 255.0;
            // The sRGB channel is turned back into linear light: small values are scaled linearly
            // and the rest follow the 2.4 power curve.
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };

        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    // The lighter colour is always the numerator. For white and black this is (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour firstReadableColour (juce::Colour background, std::initializer_list<juce::Colour> candidates, double minimumRatio)
{
    juce::Colour best;
    double bestRatio = 0.0;

    for (const auto& candidate : candidates)
    {
        const auto ratio = contrastRatio (candidate, background);

        // The first candidate to pass wins even if a later one would stand out more, so the order
        // of the list decides the result.
        if (ratio >= minimumRatio)
            return candidate;

        // The strict greater-than keeps the earlier of two equal candidates. With an empty list
        // the result is the default Colour, which is transparent black.
        if (ratio > bestRatio)
        {
            best = candidate;
            bestRatio = ratio;
        }
    }

    return best;
}

juce::Colour withContrastAgainst (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds,
                                  double minimumRatio, bool lighter)
{
    const auto reaches = [&backgrounds, minimumRatio] (juce::Colour candidate)
    {
        for (const auto& background : backgrounds)
            if (contrastRatio (candidate, background) < minimumRatio)
                return false;

        return true;
    };

    // With an empty background list every colour passes, so the colour comes back unchanged.
    if (reaches (colour))
        return colour;

    // Lighter: the brightness raised to full, then mixed with white. Darker: the
    // brightness lowered down to black.
    constexpr int steps = 32;
    const auto brightness = colour.getBrightness();

    // Lighter takes 64 steps: steps 1..32 raise the brightness to full, and steps 33..64 keep it
    // full while mixing in white up to pure white. Darker takes 32 steps down to brightness 0. For
    // a brightness of 0.5, step 8 lighter gives 0.5 + 0.5 x 0.25 = 0.625.
    for (int step = 1; step <= (lighter ? 2 * steps : steps); ++step)
    {
        const auto amount = (float) juce::jmin (step, steps) / (float) steps;
        auto candidate = lighter ? colour.withBrightness (brightness + (1.0f - brightness) * amount)
                                 : colour.withBrightness (brightness * (1.0f - amount));

        if (step > steps)
            candidate = candidate.interpolatedWith (juce::Colours::white, (float) (step - steps) / (float) steps);

        if (reaches (candidate))
            return candidate.withAlpha (colour.getAlpha());
    }

    // Reached only when even the last step fails the ratio.
    return (lighter ? juce::Colours::white : juce::Colours::black).withAlpha (colour.getAlpha());
}

juce::Colour getReadableDimTextColour (juce::Colour background)
{
    const auto& p = getCurrentThemePalette();
    // Dim text comes first, then the label colour. If neither reaches 4.5, the one with more
    // contrast is used.
    return firstReadableColour (background, { p.textDim, p.textSecondary }, textContrast);
}

juce::File getThemeSettingsFile()
{
    return getSettingsFile ("theme.settings");
}

void saveThemeIndex (int index)
{
    const auto file = getThemeSettingsFile();

    // An invalid file means there is no settings folder, so nothing is written.
    if (file != juce::File())
        writeSettingsValue (file, clampThemeIndex (index));
}

int readThemeIndexFile()
{
    const auto file = getThemeSettingsFile();

    if (file == juce::File())
        return 0;

    return readSettingsValue (file, 0, numThemes - 1);
}
