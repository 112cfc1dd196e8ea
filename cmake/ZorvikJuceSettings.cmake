# The JUCE configuration that every target compiling the project's code shares,
# so the plug-in, the standalone and the test programs see the same modules.
function(zorvik_apply_juce_settings target)
    target_compile_definitions(${target}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=1
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_USE_MP3AUDIOFORMAT=0
            JUCE_USE_FLAC=1
            JUCE_USE_OGGVORBIS=1
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            # Tests pump the message loop with runDispatchLoopUntil; the code itself
            # never runs a modal loop.
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_STRICT_REFCOUNTEDPOINTER=1)
endfunction()
