#include "PadReadAheadThread.h"

PadReadAheadThread::PadReadAheadThread()
    : juce::TimeSliceThread ("Pad read-ahead")
{
    startThread();
}

PadReadAheadThread::~PadReadAheadThread()
{
    // Every pad has taken itself off the list by now; the thread only sleeps.
    stopThread (2000);
}
