// Draws every picture the editor embeds, with JUCE's graphics only: our own shapes,
// gradients and letters. Run through scripts/make_images.sh; the PNG files it writes
// into the folder given on the command line are committed under resources/.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>

namespace
{
    using juce::Colour;
    using juce::Path;
    using juce::Point;
    using juce::Rectangle;

    /** A small deterministic generator, so every run draws the same pictures. */
    struct Dice
    {
        juce::uint32 state;
        explicit Dice (juce::uint32 seed) : state (seed) {}
        float next() { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / 16777216.0f; }
        float range (float lo, float hi) { return lo + (hi - lo) * next(); }
    };

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk())
            return false;

        juce::PNGImageFormat png;
        return png.writeImageToStream (image, out);
    }

    juce::Image draw (int width, int height, bool alpha, const std::function<void (juce::Graphics&, float, float)>& painter)
    {
        juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        painter (g, (float) width, (float) height);
        return image;
    }

    void fillVertical (juce::Graphics& g, Rectangle<float> area, Colour top, Colour bottom)
    {
        g.setGradientFill (juce::ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false));
        g.fillRect (area);
    }

    void glow (juce::Graphics& g, Point<float> centre, float radius, Colour colour)
    {
        g.setGradientFill (juce::ColourGradient (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true));
        g.fillEllipse (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    }

    //==============================================================================
    /** The six letters of the word mark, built from straight and curved strokes on a
        grid one unit high. Returns the outline of the whole word, width in units. */
    Path makeWordMark (float& widthInUnits)
    {
        const float t = 0.2f;          // stroke thickness
        const float gap = 0.16f;       // space between letters
        Path word;
        float x = 0.0f;

        auto addStroke = [&word] (const Path& centreLine, float thickness)
        {
            Path outline;
            juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::square)
                .createStrokedPath (outline, centreLine);
            word.addPath (outline);
        };

        const float h = t * 0.5f;      // centre lines sit half a stroke inside the box

        // Z
        {
            const float w = 0.78f;
            Path p;
            p.startNewSubPath (x + h, h);
            p.lineTo (x + w - h, h);
            p.lineTo (x + h, 1.0f - h);
            p.lineTo (x + w - h, 1.0f - h);
            addStroke (p, t);
            x += w + gap;
        }
        // O: a rounded ring
        {
            const float w = 0.9f;
            Path ring;
            ring.addRoundedRectangle (x, 0.0f, w, 1.0f, 0.36f);
            Path inner;
            inner.addRoundedRectangle (x + t, t, w - 2.0f * t, 1.0f - 2.0f * t, 0.36f - t * 0.6f);
            ring.addPath (inner);
            ring.setUsingNonZeroWinding (false);
            word.addPath (ring);
            x += w + gap;
        }
        // R
        {
            const float w = 0.78f;
            Path p;
            p.startNewSubPath (x + h, 1.0f);
            p.lineTo (x + h, h);
            p.lineTo (x + w - 0.26f, h);
            p.quadraticTo (x + w - h, h, x + w - h, 0.3f);
            p.quadraticTo (x + w - h, 0.56f - h, x + w - 0.26f, 0.56f - h);
            p.lineTo (x + h, 0.56f - h);
            addStroke (p, t);
            Path leg;
            leg.startNewSubPath (x + w * 0.42f, 0.56f - h);
            leg.lineTo (x + w - h, 1.0f - h);
            addStroke (leg, t);
            x += w + gap;
        }
        // V
        {
            const float w = 0.86f;
            Path p;
            p.startNewSubPath (x + h, h);
            p.lineTo (x + w * 0.5f, 1.0f - h);
            p.lineTo (x + w - h, h);
            addStroke (p, t);
            x += w + gap;
        }
        // I
        {
            Path p;
            p.startNewSubPath (x + h, h);
            p.lineTo (x + h, 1.0f - h);
            addStroke (p, t);
            x += t + gap;
        }
        // K
        {
            const float w = 0.76f;
            Path stem;
            stem.startNewSubPath (x + h, h);
            stem.lineTo (x + h, 1.0f - h);
            addStroke (stem, t);
            Path arms;
            arms.startNewSubPath (x + w - h, h);
            arms.lineTo (x + t + 0.02f, 0.54f);
            arms.lineTo (x + w - h, 1.0f - h);
            addStroke (arms, t);
            x += w;
        }

        widthInUnits = x + t * 0.5f;
        return word;
    }

    /** The word mark fitted into an image of the given size, with a margin for the outline. */
    Path fittedWordMark (float width, float height, float margin)
    {
        float units = 1.0f;
        auto word = makeWordMark (units);
        word.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                 .getTransformToFit (word.getBounds(), Rectangle<float> (width, height).reduced (margin)));
        return word;
    }

    juce::Image makeSilverLogo (int width, int height)
    {
        return draw (width, height, true, [] (juce::Graphics& g, float w, float h)
        {
            const auto word = fittedWordMark (w, h, 40.0f);
            const auto b = word.getBounds();

            juce::ColourGradient silver (Colour (0xFFF4F6F8), 0.0f, b.getY(), Colour (0xFF8A9098), 0.0f, b.getBottom(), false);
            silver.addColour (0.46, Colour (0xFFD4D8DE));
            silver.addColour (0.52, Colour (0xFF9EA4AC));
            silver.addColour (0.8, Colour (0xFFC2C7CE));
            g.setGradientFill (silver);
            g.fillPath (word);

            g.setColour (Colour (0xFF5A5F66));
            g.strokePath (word, juce::PathStrokeType (4.0f));
        });
    }

    juce::Image makeLogoMask (int width, int height)
    {
        return draw (width, height, true, [] (juce::Graphics& g, float w, float h)
        {
            const auto word = fittedWordMark (w, h, 40.0f);
            Path outline;
            juce::PathStrokeType (30.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (outline, word);
            g.setColour (juce::Colours::white);
            g.fillPath (outline);
            g.fillPath (word);
        });
    }

    //==============================================================================
    juce::Image makePawIcon (int width, int height)
    {
        return draw (width, height, true, [] (juce::Graphics& g, float w, float h)
        {
            Path paw;
            paw.addEllipse (w * 0.27f, h * 0.47f, w * 0.46f, h * 0.40f);
            paw.addEllipse (w * 0.07f, h * 0.33f, w * 0.17f, h * 0.22f);
            paw.addEllipse (w * 0.25f, h * 0.10f, w * 0.18f, h * 0.25f);
            paw.addEllipse (w * 0.57f, h * 0.10f, w * 0.18f, h * 0.25f);
            paw.addEllipse (w * 0.76f, h * 0.33f, w * 0.17f, h * 0.22f);

            g.setGradientFill (juce::ColourGradient (Colour (0xFFFFC15A), 0.0f, 0.0f, Colour (0xFFE0820C), 0.0f, h, false));
            g.fillPath (paw);
            g.setColour (Colour (0xFF6B4A2E));
            g.strokePath (paw, juce::PathStrokeType (4.0f));
        });
    }

    //==============================================================================
    juce::Image makeDinoJungle (int width, int height)
    {
        return draw (width, height, false, [] (juce::Graphics& g, float w, float h)
        {
            fillVertical (g, { w, h }, Colour (0xFF12261A), Colour (0xFF07100A));
            glow (g, { w * 0.72f, h * 0.18f }, w * 0.35f, Colour (0x4076C25A));

            Dice dice (4);

            // Far hills, then leaves in three layers, lighter at the back.
            const Colour layers[] { Colour (0xFF173322), Colour (0xFF12291B), Colour (0xFF0C1D12) };

            for (int layer = 0; layer < 3; ++layer)
            {
                Path hills;
                hills.startNewSubPath (0.0f, h);
                const float base = h * (0.55f + 0.12f * (float) layer);

                for (int i = 0; i <= 8; ++i)
                    hills.lineTo (w * (float) i / 8.0f, base - dice.range (0.0f, h * 0.12f));

                hills.lineTo (w, h);
                hills.closeSubPath();
                g.setColour (layers[layer]);
                g.fillPath (hills);

                for (int leaf = 0; leaf < 9; ++leaf)
                {
                    const float lx = dice.range (-0.05f, 1.05f) * w;
                    const float ly = base + dice.range (-0.1f, 0.2f) * h;
                    const float len = dice.range (0.12f, 0.24f) * h * (1.0f + 0.4f * (float) layer);
                    const float angle = dice.range (-1.2f, 1.2f);
                    Path frond;
                    frond.startNewSubPath (0.0f, 0.0f);
                    frond.quadraticTo (len * 0.25f, -len * 0.5f, 0.0f, -len);
                    frond.quadraticTo (-len * 0.25f, -len * 0.5f, 0.0f, 0.0f);
                    frond.applyTransform (juce::AffineTransform::rotation (angle).translated (lx, ly));
                    g.setColour (layers[layer].brighter (0.25f));
                    g.fillPath (frond);
                }
            }

            // A long-necked grazer on the far ridge.
            Path dino;
            const float s = h * 0.0028f;
            dino.addEllipse (0.0f, 0.0f, 120.0f, 60.0f);
            dino.startNewSubPath (100.0f, 20.0f);
            dino.quadraticTo (150.0f, -10.0f, 165.0f, -90.0f);
            dino.lineTo (180.0f, -95.0f);
            dino.quadraticTo (170.0f, 0.0f, 115.0f, 40.0f);
            dino.closeSubPath();
            dino.addEllipse (160.0f, -105.0f, 34.0f, 18.0f);
            dino.startNewSubPath (10.0f, 25.0f);
            dino.quadraticTo (-60.0f, 30.0f, -110.0f, 60.0f);
            dino.quadraticTo (-50.0f, 45.0f, 12.0f, 45.0f);
            dino.closeSubPath();

            for (float legX : { 15.0f, 40.0f, 75.0f, 98.0f })
                dino.addRoundedRectangle (legX, 40.0f, 16.0f, 45.0f, 6.0f);

            dino.applyTransform (juce::AffineTransform::scale (s).translated (w * 0.16f, h * 0.5f));
            g.setColour (Colour (0xFF0E2416));
            g.fillPath (dino);
        });
    }

    juce::Image makeCatBackground (int width, int height)
    {
        return draw (width, height, false, [] (juce::Graphics& g, float w, float h)
        {
            juce::ColourGradient warm (Colour (0xFFC99A6A), 0.0f, 0.0f, Colour (0xFF9E7048), w, h, false);
            g.setGradientFill (warm);
            g.fillRect (Rectangle<float> (w, h));

            Dice dice (6);
            Path paw;
            paw.addEllipse (-22.0f, -6.0f, 44.0f, 36.0f);
            paw.addEllipse (-36.0f, -26.0f, 16.0f, 20.0f);
            paw.addEllipse (-18.0f, -42.0f, 16.0f, 22.0f);
            paw.addEllipse (4.0f, -42.0f, 16.0f, 22.0f);
            paw.addEllipse (21.0f, -26.0f, 16.0f, 20.0f);

            g.setColour (Colour (0x22FFFFFF));

            for (int i = 0; i < 22; ++i)
            {
                auto print = paw;
                const float scale = dice.range (0.8f, 1.6f);
                print.applyTransform (juce::AffineTransform::scale (scale)
                                          .rotated (dice.range (-0.6f, 0.6f))
                                          .translated (dice.range (0.0f, w), dice.range (0.0f, h)));
                g.fillPath (print);
            }

            // A sleeping cat's outline curled in the lower right corner.
            Path cat;
            cat.addEllipse (w * 0.70f, h * 0.70f, w * 0.26f, h * 0.34f);
            cat.addEllipse (w * 0.64f, h * 0.74f, w * 0.12f, h * 0.16f);
            cat.addTriangle (w * 0.65f, h * 0.77f, w * 0.66f, h * 0.69f, w * 0.69f, h * 0.75f);
            cat.addTriangle (w * 0.72f, h * 0.75f, w * 0.745f, h * 0.69f, w * 0.755f, h * 0.77f);
            g.setColour (Colour (0x28231F20));
            g.fillPath (cat);
        });
    }

    juce::Image makeMochaBackground (int width, int height)
    {
        return draw (width, height, false, [] (juce::Graphics& g, float w, float h)
        {
            juce::ColourGradient crema (Colour (0xFFD2A97C), w * 0.3f, h * 0.2f, Colour (0xFF8E5F3A), w, h, true);
            g.setGradientFill (crema);
            g.fillRect (Rectangle<float> (w, h));

            // Soft swirls of milk.
            for (int i = 0; i < 6; ++i)
            {
                Path swirl;
                const float y = h * (0.1f + 0.16f * (float) i);
                swirl.startNewSubPath (-50.0f, y);
                swirl.cubicTo (w * 0.3f, y - h * 0.12f, w * 0.6f, y + h * 0.14f, w + 50.0f, y - h * 0.05f);
                g.setColour (Colour (0x18FFF3E0));
                g.strokePath (swirl, juce::PathStrokeType (h * 0.05f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }

            // Coffee beans along the edges.
            Dice dice (7);

            for (int i = 0; i < 14; ++i)
            {
                const float bx = dice.next() < 0.5f ? dice.range (0.0f, w * 0.15f) : dice.range (w * 0.85f, w);
                const float by = dice.range (0.0f, h);
                const float angle = dice.range (0.0f, 3.14f);
                Path bean;
                bean.addEllipse (-28.0f, -40.0f, 56.0f, 80.0f);
                bean.applyTransform (juce::AffineTransform::rotation (angle).translated (bx, by));
                g.setColour (Colour (0x505C3A21));
                g.fillPath (bean);
                Path crease;
                crease.startNewSubPath (0.0f, -34.0f);
                crease.cubicTo (-12.0f, -10.0f, 12.0f, 10.0f, 0.0f, 34.0f);
                crease.applyTransform (juce::AffineTransform::rotation (angle).translated (bx, by));
                g.setColour (Colour (0x40231F20));
                g.strokePath (crease, juce::PathStrokeType (5.0f));
            }
        });
    }

    juce::Image makeCrimsonBackground (int width, int height)
    {
        return draw (width, height, false, [] (juce::Graphics& g, float w, float h)
        {
            g.fillAll (Colour (0xFF171718));

            // Two crimson bands across one corner, flat, so the picture stays small.
            for (int i = 0; i < 3; ++i)
            {
                Path band;
                const float offset = w * (0.58f + 0.09f * (float) i);
                band.startNewSubPath (offset, 0.0f);
                band.lineTo (offset + w * 0.05f, 0.0f);
                band.lineTo (offset + w * 0.05f - h * 0.6f, h);
                band.lineTo (offset - h * 0.6f, h);
                band.closeSubPath();
                g.setColour (Colour (0xFF9C2628).withAlpha (0.22f - 0.06f * (float) i));
                g.fillPath (band);
            }
        });
    }

    juce::Image makeQuilloBackground (int width, int height)
    {
        return draw (width, height, false, [] (juce::Graphics& g, float w, float h)
        {
            g.fillAll (Colour (0xFF0A0A0A));
            const Colour accents[] { Colour (0xFFA7E00B), Colour (0xFF25B0E9), Colour (0xFFEE1489),
                                     Colour (0xFFCC823D), Colour (0xFF9B5DE5) };
            Dice dice (9);

            // Quills fanning out from two corners.
            for (int corner = 0; corner < 2; ++corner)
            {
                const Point<float> origin = corner == 0 ? Point<float> (0.0f, h) : Point<float> (w, 0.0f);

                for (int i = 0; i < 40; ++i)
                {
                    const float angle = (corner == 0 ? -1.57f : 1.57f) + dice.range (0.0f, 1.57f);
                    const float len = dice.range (0.15f, 0.42f) * h;
                    const float start = dice.range (0.05f, 0.2f) * h;
                    const Point<float> dir (std::sin (angle), -std::cos (angle));
                    g.setColour (accents[i % 5].withAlpha (dice.range (0.25f, 0.6f)));
                    g.drawLine ({ origin + dir * start, origin + dir * (start + len) }, dice.range (1.5f, 3.5f));
                }
            }
        });
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: ZorvikImageMaker <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    struct Job { const char* name; juce::Image image; };
    const Job jobs[] {
        { "dino_jungle_bg.png",           makeDinoJungle (1672, 941) },
        { "cat_background.png",           makeCatBackground (1920, 1080) },
        { "mocha_background.png",         makeMochaBackground (1920, 1080) },
        { "crimson_background.png",       makeCrimsonBackground (1920, 1080) },
        { "quillo_background.png",        makeQuilloBackground (1920, 1080) },
        { "paw_icon.png",                 makePawIcon (221, 219) },
        { "logo_zorvik_silver.png",       makeSilverLogo (2338, 491) },
        { "logo_zorvik_accent_mask.png",  makeLogoMask (2338, 491) },
    };

    for (const auto& job : jobs)
    {
        const auto file = folder.getChildFile (job.name);

        if (! writePng (job.image, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << job.name << " " << file.getSize() << " bytes\n";
    }

    return 0;
}
