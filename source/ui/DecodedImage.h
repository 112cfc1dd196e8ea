#pragma once

#include <juce_graphics/juce_graphics.h>

/** A picture embedded as PNG data, decoded on first use and kept. Decoding is tried
    once: data that does not decode gives a null image, and later requests return that
    null image without decoding again. */
class DecodedImage
{
public:
    DecodedImage (const void* data, size_t numBytes) noexcept;

    /** The decoded picture, or a null image when there is no data or it did not decode. */
    const juce::Image& get();

    int getDecodeAttempts() const noexcept     { return decodeAttempts; }

private:
    const void* data;
    size_t numBytes;
    bool attempted = false;
    int decodeAttempts = 0;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE (DecodedImage)
};
