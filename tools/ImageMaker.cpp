// Draws every picture the editor embeds, with JUCE's graphics only: our own shapes,
// gradients and letters. Run through scripts/make_images.sh; the PNG files it writes
// into the folder given on the command line are committed under resources/.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>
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
        // The whole generator state. Each next() advances it once, so the order of the draws
        // decides every picture that uses one Dice.
        juce::uint32 state;
        explicit Dice (juce::uint32 seed) : state (seed) {}
        // One linear congruential step, modulo 2^32 through uint32 overflow. The top 24 bits
        // divided by 2^24 give a float in [0, 1) that a float holds exactly.
        float next() { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / 16777216.0f; }
        // Example: range (0.8f, 1.6f) with next() returning 0.25 gives 1.0.
        float range (float lo, float hi) { return lo + (hi - lo) * next(); }
    };

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream appends to an existing file, so without this delete a rerun would leave
        // the old PNG's bytes in front of the new ones.
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk())
            return false;

        juce::PNGImageFormat png;
        // Returns false when encoding or writing fails; main reports that and stops.
        return png.writeImageToStream (image, out);
    }

    juce::Image draw (int width, int height, bool alpha, const std::function<void (juce::Graphics&, float, float)>& painter)
    {
        // RGB images are opaque, so backgrounds spare PNG an alpha channel. The final true clears
        // the pixels first, so an ARGB picture starts fully transparent.
        juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        // The size is passed as floats so the painter can place shapes at fractions of the width
        // and height.
        painter (g, (float) width, (float) height);
        return image;
    }

    // The pictures must stay small. PNG stores a row that repeats the one above, or a
    // run of one colour, almost for free, but pays for nearly every pixel of a diagonal
    // or round blend and for every soft edge. So backgrounds shade straight down, lights
    // are a few flat rings, and textures are a handful of larger shapes.

    void fillVertical (juce::Graphics& g, Rectangle<float> area, Colour top, Colour bottom)
    {
        // Both gradient points share one x, so every row is a single colour.
        g.setGradientFill (juce::ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false));
        g.fillRect (area);
    }

    /** A soft light: flat rings laid over each other, brightest at the centre. */
    void glow (juce::Graphics& g, Point<float> centre, float radius, Colour colour, int rings)
    {
        // Each ring carries 1/rings of the alpha, and the rings nest, so coverage builds up
        // towards the centre: with 4 rings the centre is painted four times and the outer band
        // once.
        g.setColour (colour.withMultipliedAlpha (1.0f / (float) rings));

        for (int i = 0; i < rings; ++i)
        {
            // The radii step down evenly: a radius of 100 with 4 rings gives 100, 75, 50 and 25.
            const float r = radius * (float) (rings - i) / (float) rings;
            g.fillEllipse (Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre));
        }
    }

    //==============================================================================
    /** A straight stroke from one point to another whose ends are cut level, so
        diagonals end flush with the cap line and the baseline. */
    Path bar (Point<float> from, Point<float> to, float thickness)
    {
        Path p;
        // Both ends are horizontal segments of the given width centred on their points. Unlike a
        // stroke's square caps, a diagonal's ends therefore lie exactly on the lines y = from.y
        // and y = to.y.
        p.startNewSubPath (from.x - thickness * 0.5f, from.y);
        p.lineTo (from.x + thickness * 0.5f, from.y);
        p.lineTo (to.x + thickness * 0.5f, to.y);
        p.lineTo (to.x - thickness * 0.5f, to.y);
        p.closeSubPath();
        return p;
    }

    Path box (float x, float y, float w, float h)
    {
        Path p;
        p.addRectangle (x, y, w, h);
        return p;
    }

    /** A ring: the outer rounded shape less the inner one. */
    Path ring (Rectangle<float> outer, float radius, float thickness, bool left, bool right)
    {
        Path p;
        // The flags pick which corners are rounded: left rounds top-left and bottom-left, right
        // rounds top-right and bottom-right. The R uses only the right ones, so its bowl meets the
        // stem square.
        p.addRoundedRectangle (outer.getX(), outer.getY(), outer.getWidth(), outer.getHeight(), radius, radius,
                               left, right, left, right);
        const auto inner = outer.reduced (thickness);
        // The inner radius shrinks by 0.7 of the thickness rather than all of it, and it never
        // reaches 0. A radius of 0.36 with thickness 0.2 gives 0.22.
        const float innerRadius = juce::jmax (0.01f, radius - thickness * 0.7f);
        p.addRoundedRectangle (inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(), innerRadius, innerRadius,
                               left, right, left, right);
        // Even-odd filling turns the inner outline into a hole. Both outlines run the same way
        // round, so non-zero winding would fill them solid.
        p.setUsingNonZeroWinding (false);
        return p;
    }

    /** The word mark: six letters of straight bars and rounded rings on a grid one unit
        high. Each piece is filled on its own, so overlapping pieces read as one shape. */
    std::vector<Path> makeWordMark()
    {
        const float t = 0.2f;       // stem thickness
        const float d = 0.27f;      // diagonals are cut level, so they need a wider cut
        const float gap = 0.15f;
        std::vector<Path> pieces;
        float x = 0.0f;

        // Each letter is built from its own origin and shifted right by the running x. After each
        // letter, x grows by that letter's width plus gap, which lays the letters out left to
        // right.
        auto add = [&pieces, &x] (Path p) { p.applyTransform (juce::AffineTransform::translation (x, 0.0f)); pieces.push_back (p); };

        // Z
        add (box (0.0f, 0.0f, 0.8f, t));
        add (box (0.0f, 1.0f - t, 0.8f, t));
        // The diagonal runs from the centre line of the top bar at the right to the centre line of
        // the bottom bar at the left, so its level-cut ends sit inside both bars.
        add (bar ({ 0.8f - d * 0.5f, t * 0.5f }, { d * 0.5f, 1.0f - t * 0.5f }, d));
        x += 0.8f + gap;

        // O
        add (ring ({ 0.0f, 0.0f, 0.92f, 1.0f }, 0.36f, t, true, true));
        x += 0.92f + gap;

        // R
        add (box (0.0f, 0.0f, t, 1.0f));
        // The bowl spans the top 0.6 of the height with only its right corners rounded, so its
        // left side lies over the stem.
        add (ring ({ 0.0f, 0.0f, 0.78f, 0.6f }, 0.28f, t, false, true));
        // The leg starts at the bowl's lower bar and runs down to the baseline at the letter's
        // right edge.
        add (bar ({ 0.42f, 0.6f - t * 0.5f }, { 0.78f - d * 0.5f, 1.0f }, d));
        x += 0.78f + gap;

        // V
        add (bar ({ d * 0.5f, 0.0f }, { 0.45f, 1.0f }, d));
        // Both strokes end at (0.45, 1), so they meet in a point on the baseline of a letter 0.9
        // wide.
        add (bar ({ 0.9f - d * 0.5f, 0.0f }, { 0.45f, 1.0f }, d));
        x += 0.9f + gap;

        // I
        add (box (0.0f, 0.0f, t, 1.0f));
        x += t + gap;

        // K
        add (box (0.0f, 0.0f, t, 1.0f));
        // The upper arm runs from the top right down into the stem, ending at 0.64 of the height.
        // The lower leg starts on that arm and runs to the bottom right.
        add (bar ({ 0.8f - d * 0.5f, 0.0f }, { t + 0.02f, 0.64f }, d));
        add (bar ({ 0.3f, 0.42f }, { 0.8f - d * 0.5f, 1.0f }, d));
        return pieces;
    }

    /** The word mark fitted into an image of the given size, leaving the margin free. */
    std::vector<Path> fittedWordMark (float width, float height, float margin)
    {
        auto pieces = makeWordMark();
        Rectangle<float> bounds;

        for (auto& p : pieces)
            bounds = bounds.isEmpty() ? p.getBounds() : bounds.getUnion (p.getBounds());

        // centred keeps the word's proportions, scaling it to fill the tighter dimension and
        // centring it along the other. For 2338 by 491 with a margin of 48, the target area is
        // 2242 by 395.
        const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                             .getTransformToFit (bounds, Rectangle<float> (width, height).reduced (margin));

        for (auto& p : pieces)
            p.applyTransform (fit);

        return pieces;
    }

    juce::Image makeSilverLogo (int width, int height)
    {
        return draw (width, height, true, [] (juce::Graphics& g, float w, float h)
        {
            // The same sizes and margin as in makeLogoMask, so the silver image and the mask line
            // up pixel for pixel when laid over each other.
            const auto word = fittedWordMark (w, h, 48.0f);
            Rectangle<float> b;

            for (auto& p : word)
                b = b.isEmpty() ? p.getBounds() : b.getUnion (p.getBounds());

            // No dark outline: the accent rim drawn from the mask already sets the letters
            // apart, and a second contour would double what the picture costs.
            juce::ColourGradient silver (Colour (0xFFFBFCFD), 0.0f, b.getY(), Colour (0xFF7D838C), 0.0f, b.getBottom(), false);
            // Stops are positions from the top of the word (0) to its bottom (1). The close stops
            // at 0.50 and 0.53 make a sharp change just below the middle.
            silver.addColour (0.40, Colour (0xFFD9DDE2));
            silver.addColour (0.50, Colour (0xFFA3A9B1));
            silver.addColour (0.53, Colour (0xFF8E949C));
            silver.addColour (0.78, Colour (0xFFC9CED4));
            g.setGradientFill (silver);

            for (auto& p : word)
                g.fillPath (p);
        });
    }

    juce::Image makeLogoMask (int width, int height)
    {
        return draw (width, height, true, [] (juce::Graphics& g, float w, float h)
        {
            // The word's outline, widened: the accent shows as a rim around the letters.
            g.setColour (juce::Colours::white);

            // Each piece is stroked 34 px wide and then filled, so the mask covers the letters
            // plus 17 px beyond every edge.
            for (auto& p : fittedWordMark (w, h, 48.0f))
            {
                g.strokePath (p, juce::PathStrokeType (34.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                g.fillPath (p);
            }
        });
    }

    //==============================================================================
    juce::Image makePawIcon (int width, int height)
    {
        return draw (width, height, true, [] (juce::Graphics& g, float w, float h)
        {
            Path paw;
            // A pad and four toes, all placed as fractions of the image, so the icon scales with
            // the size asked for.
            paw.addEllipse (w * 0.27f, h * 0.47f, w * 0.46f, h * 0.40f);
            paw.addEllipse (w * 0.07f, h * 0.33f, w * 0.17f, h * 0.22f);
            paw.addEllipse (w * 0.25f, h * 0.10f, w * 0.18f, h * 0.25f);
            paw.addEllipse (w * 0.57f, h * 0.10f, w * 0.18f, h * 0.25f);
            paw.addEllipse (w * 0.76f, h * 0.33f, w * 0.17f, h * 0.22f);

            g.setGradientFill (juce::ColourGradient (Colour (0xFFFFC15A), 0.0f, 0.0f, Colour (0xFFE0820C), 0.0f, h, false));
            g.fillPath (paw);
            g.setColour (Colour (0xFF6B4A2E));
            // A 4 px outline, centred on the edge of every ellipse in the path.
            g.strokePath (paw, juce::PathStrokeType (4.0f));
        });
    }

    //==============================================================================
    juce::Image makeDinoJungle (int width, int height)
    {
        return draw (width, height, false, [] (juce::Graphics& g, float w, float h)
        {
            fillVertical (g, { w, h }, Colour (0xFF12261A), Colour (0xFF07100A));
            glow (g, { w * 0.72f, h * 0.18f }, w * 0.35f, Colour (0x3076C25A), 4);

            // A fixed seed, so every run draws the same hills and leaves. Hills and leaves share
            // one sequence, so changing the order of the draws would change all of them.
            Dice dice (4);

            // Far hills, then leaves in three layers, lighter at the back.
            const Colour layers[] { Colour (0xFF173322), Colour (0xFF12291B), Colour (0xFF0C1D12) };

            for (int layer = 0; layer < 3; ++layer)
            {
                Path hills;
                hills.startNewSubPath (0.0f, h);
                // Each layer sits 0.12 of the height lower, with bases at 0.55, 0.67 and 0.79.
                // Later layers are painted over earlier ones, so the front covers the back.
                const float base = h * (0.55f + 0.12f * (float) layer);

                for (int i = 0; i <= 8; ++i)
                    hills.lineTo (w * (float) i / 8.0f, base - dice.range (0.0f, h * 0.12f));

                hills.lineTo (w, h);
                hills.closeSubPath();
                g.setColour (layers[layer]);
                g.fillPath (hills);

                for (int leaf = 0; leaf < 4; ++leaf)
                {
                    const float lx = dice.range (-0.05f, 1.05f) * w;
                    const float ly = base + dice.range (-0.1f, 0.2f) * h;
                    // Fronds lengthen towards the front: a leaf in the last layer can be 1.8 times
                    // as long as one in the first.
                    const float len = dice.range (0.12f, 0.24f) * h * (1.0f + 0.4f * (float) layer);
                    const float angle = dice.range (-1.2f, 1.2f);
                    Path frond;
                    frond.startNewSubPath (0.0f, 0.0f);
                    // Two quadratic curves, out and back, make a leaf pointing up from the origin.
                    // It is rotated before it is moved, so it turns about its base.
                    frond.quadraticTo (len * 0.25f, -len * 0.5f, 0.0f, -len);
                    frond.quadraticTo (-len * 0.25f, -len * 0.5f, 0.0f, 0.0f);
                    frond.applyTransform (juce::AffineTransform::rotation (angle).translated (lx, ly));
                    // Each layer blends its leaves further towards one fixed colour: 0.35, 0.45
                    // and 0.55.
                    g.setColour (layers[layer].interpolatedWith (Colour (0xFF3F8A3A), 0.35f + 0.1f * (float) layer));
                    g.fillPath (frond);
                }
            }

            // A long-necked grazer on the far ridge.
            Path dino;
            // The animal is drawn on its own grid, about 300 units wide from tail to head, and
            // scaled by 0.0028 of the height. At 941 px high, one unit is about 2.6 px.
            const float s = h * 0.0028f;
            dino.addEllipse (0.0f, 0.0f, 120.0f, 60.0f);
            // The neck: a closed wedge from the front of the body up to the head and back down.
            dino.startNewSubPath (100.0f, 20.0f);
            dino.quadraticTo (150.0f, -10.0f, 165.0f, -90.0f);
            dino.lineTo (180.0f, -95.0f);
            dino.quadraticTo (170.0f, 0.0f, 115.0f, 40.0f);
            dino.closeSubPath();
            dino.addEllipse (160.0f, -105.0f, 34.0f, 18.0f);
            // The tail: a closed curved wedge trailing left from the body.
            dino.startNewSubPath (10.0f, 25.0f);
            dino.quadraticTo (-60.0f, 30.0f, -110.0f, 60.0f);
            dino.quadraticTo (-50.0f, 45.0f, 12.0f, 45.0f);
            dino.closeSubPath();

            for (float legX : { 15.0f, 40.0f, 75.0f, 98.0f })
                dino.addRoundedRectangle (legX, 40.0f, 16.0f, 45.0f, 6.0f);

            // Scaled first and then moved, so the offset is in pixels. The body's top left lands
            // at 16% of the width and half the height.
            dino.applyTransform (juce::AffineTransform::scale (s).translated (w * 0.16f, h * 0.5f));
            g.setColour (Colour (0xFF0E2416));
            g.fillPath (dino);
        });
    }

    juce::Image makeCatBackground (int width, int height)
    {
        return draw (width, height, false, [] (juce::Graphics& g, float w, float h)
        {
            fillVertical (g, { w, h }, Colour (0xFFC99A6A), Colour (0xFF9E7048));
            glow (g, { w * 0.25f, h * 0.2f }, w * 0.3f, Colour (0x24FFE2B8), 3);

            Dice dice (6);
            Path paw;
            paw.addEllipse (-22.0f, -6.0f, 44.0f, 36.0f);
            paw.addEllipse (-36.0f, -26.0f, 16.0f, 20.0f);
            paw.addEllipse (-18.0f, -42.0f, 16.0f, 22.0f);
            paw.addEllipse (4.0f, -42.0f, 16.0f, 22.0f);
            paw.addEllipse (21.0f, -26.0f, 16.0f, 20.0f);

            g.setColour (Colour (0x22FFFFFF));

            // Up to 12 prints. Any that would land right of 0.7 of the width and below 0.3 of the
            // height is dropped rather than moved, so fewer may appear.
            for (int i = 0; i < 12; ++i)
            {
                // Each print copies the paw built around the origin, so scaling and rotating turn
                // it about the paw itself before it is placed.
                auto print = paw;
                const float scale = dice.range (0.8f, 1.6f);
                const float x = dice.range (0.0f, w), y = dice.range (0.0f, h);

                if (x > w * 0.7f && y > h * 0.3f)
                    continue;   // leave the cat's corner clear

                print.applyTransform (juce::AffineTransform::scale (scale)
                                          .rotated (dice.range (-0.6f, 0.6f))
                                          .translated (x, y));
                g.fillPath (print);
            }

            // A cat sitting in the lower right corner, seen from behind, tail curled round.
            Path cat;
            // The cat is laid out in hundredths of the height and stands on the bottom edge, so it
            // keeps its shape at any image size.
            const float u = h / 100.0f;
            const float cx = w * 0.84f, base = h;
            cat.addEllipse (cx - 15.0f * u, base - 38.0f * u, 30.0f * u, 44.0f * u);          // body
            cat.addEllipse (cx - 10.5f * u, base - 55.0f * u, 21.0f * u, 19.0f * u);          // head
            cat.addTriangle (cx - 10.0f * u, base - 47.0f * u, cx - 8.0f * u, base - 62.0f * u,
                             cx - 1.5f * u, base - 52.0f * u);                                  // ears
            cat.addTriangle (cx + 10.0f * u, base - 47.0f * u, cx + 8.0f * u, base - 62.0f * u,
                             cx + 1.5f * u, base - 52.0f * u);
            Path tail;
            tail.startNewSubPath (cx + 12.0f * u, base - 6.0f * u);
            tail.cubicTo (cx + 30.0f * u, base - 2.0f * u, cx + 34.0f * u, base - 22.0f * u, cx + 24.0f * u, base - 30.0f * u);
            // Cat and tail share one translucent colour. The tail is a stroke with rounded ends,
            // not a filled shape.
            g.setColour (Colour (0x2E231F20));
            g.fillPath (cat);
            g.strokePath (tail, juce::PathStrokeType (4.5f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        });
    }

    juce::Image makeMochaBackground (int width, int height)
    {
        return draw (width, height, false, [] (juce::Graphics& g, float w, float h)
        {
            fillVertical (g, { w, h }, Colour (0xFFCFA577), Colour (0xFF8E5F3A));
            glow (g, { w * 0.3f, h * 0.2f }, w * 0.4f, Colour (0x2CF2D2A6), 2);

            // Soft swirls of milk.
            for (int i = 0; i < 4; ++i)
            {
                Path swirl;
                // Rows sit at 0.14, 0.34, 0.54 and 0.74 of the height. Each swirl starts and ends
                // 50 px outside the picture, so its rounded ends never show.
                const float y = h * (0.14f + 0.2f * (float) i);
                swirl.startNewSubPath (-50.0f, y);
                swirl.cubicTo (w * 0.3f, y - h * 0.12f, w * 0.6f, y + h * 0.14f, w + 50.0f, y - h * 0.05f);
                g.setColour (Colour (0x18FFF3E0));
                g.strokePath (swirl, juce::PathStrokeType (h * 0.05f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }

            // Coffee beans along the edges.
            Dice dice (7);

            for (int i = 0; i < 7; ++i)
            {
                // One draw picks the side and another the position, within 15% of the width from
                // that edge. Each bean takes four values from the dice.
                const float bx = dice.next() < 0.5f ? dice.range (0.0f, w * 0.15f) : dice.range (w * 0.85f, w);
                const float by = dice.range (0.0f, h);
                const float angle = dice.range (0.0f, 3.14f);
                Path bean;
                bean.addEllipse (-28.0f, -40.0f, 56.0f, 80.0f);
                // The bean and its crease get the same rotation and offset, so the crease stays
                // along the bean's long axis.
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
                // Three bands start at 0.58, 0.67 and 0.76 of the width along the top. Each is
                // 0.05 of the width wide and slants left by 0.6 of the height on the way down.
                // Alpha falls from 0.22 to 0.10.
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

            // A faint dot grid over the whole picture.
            g.setColour (Colour (0xFF161616));

            // Dots every 60 px, starting half a step in from the edges, each 4 px across.
            for (float y = 30.0f; y < h; y += 60.0f)
                for (float x = 30.0f; x < w; x += 60.0f)
                    g.fillEllipse (x - 2.0f, y - 2.0f, 4.0f, 4.0f);

            // A few quills fanning into the picture from the lower left and upper right corners,
            // each a thin tapering spine with a bright tip.
            struct Corner { Point<float> origin; float firstAngle; };
            // firstAngle turns each fan. From the lower left, the angles point up and to the
            // right; from the upper right, the added pi turns them down and to the left.
            const Corner corners[] { { { 0.0f, h }, 0.0f }, { { w, 0.0f }, juce::MathConstants<float>::pi } };

            for (const auto& corner : corners)
            {
                for (int i = 0; i < 8; ++i)
                {
                    const float angle = corner.firstAngle + dice.range (0.08f, 1.49f);
                    const Point<float> dir (std::sin (angle), -std::cos (angle));
                    // side is dir turned a quarter turn, so each quill is 2 × thickness wide at
                    // its base and narrows to a point at the tip.
                    const Point<float> side (-dir.y, dir.x);
                    const float start = dice.range (0.02f, 0.16f) * h;
                    const float length = dice.range (0.16f, 0.46f) * h;
                    const float thickness = dice.range (3.0f, 7.0f);
                    // Colours cycle by index, so quills 0 and 5 of each corner share a colour.
                    const auto colour = accents[i % 5];
                    const auto base = corner.origin + dir * start;
                    const auto tip = base + dir * length;

                    Path quill;
                    quill.startNewSubPath (base + side * thickness);
                    quill.lineTo (tip);
                    quill.lineTo (base - side * thickness);
                    quill.closeSubPath();
                    // Solid, already mixed with the black, so crossing quills stay flat.
                    g.setColour (colour.interpolatedWith (Colour (0xFF0A0A0A), 0.4f));
                    g.fillPath (quill);
                    g.setColour (colour);
                    // A 5 px dot at the tip in the full, unmixed colour.
                    g.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (tip));
                }
            }
        });
    }
} // namespace

int main (int argc, char** argv)
{
    // Wrong usage returns 2 and a failed write returns 1, so a script can tell the two apart.
    if (argc < 2)
    {
        std::cerr << "usage: ZorvikImageMaker <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument resolves against the working directory; getChildFile keeps an absolute
    // path as given.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    struct Job { const char* name; juce::Image image; };
    // Every image is drawn while this array is built, before any file is written. The silver logo
    // and its mask share one size, so they overlay exactly.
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

        // The first failure stops the run. Files already written stay in the folder.
        if (! writePng (job.image, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }

        // Printing each file's size makes any growth visible when the pictures are made again.
        std::cout << job.name << " " << file.getSize() << " bytes\n";
    }

    return 0;
}
