/*
 * Decodes the stored bytes on the first get() only, counting each decode, and returns the kept
 * result afterwards.
 */
#include "DecodedImage.h"

DecodedImage::DecodedImage (const void* d, size_t n) noexcept
    : data (d), numBytes (n)
{
}

const juce::Image& DecodedImage::get()
{
    if (! attempted)
    {
        attempted = true;

        if (data != nullptr && numBytes > 0)
        {
            ++decodeAttempts;
            image = juce::ImageFileFormat::loadFrom (data, numBytes);
        }
    }

    return image;
}
