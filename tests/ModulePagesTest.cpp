/*
 * Tests the five module pages against one parameter tree: they show values set from another
 * thread, write nothing back, and write only the parameter a user touches. Pages builds the five
 * pages on a testsupport::ParameterHost inside one window, with a HostRecorder on the host, so
 * each test can compare the changes and gesture begins it recorded with those the test itself
 * caused; automate plays the part of host automation. Case tables (shownCases, resetCases,
 * cutSliders) drive several tests, and shownCases is reused for the editor test and the
 * parameter-coverage check. Tests that send mouse input call putOnDesktop first; the others drive
 * components directly and then run the message loop with settle so the pages' mirrors catch up.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/ParameterHost.h"
#include "support/TestSupport.h"

#include "engine/ParamIDs.h"
#include "ui/AtmosphereContent.h"
#include "ui/CharacterContent.h"
#include "ui/ControlContent.h"
#include "ui/MotionContent.h"
#include "ui/TextureContent.h"
#include "ui/Themes.h"
#include "ui/ZorvikLookAndFeel.h"

#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
    // Stands in for the editor's hover panel: it keeps the last text a control showed, and
    // hideHoverInfo empties it, so EveryControlHasHoverHelp can read whether moving onto a child
    // produced help.
    struct HoverSink : public HoverInfoTarget
    {
        void showHoverInfo (const juce::String& text) override   { shown = text; }
        void hideHoverInfo() override                            { shown = {}; }
        juce::String shown;
    };

    /** What the host hears from the processor: value changes and gestures. */
    struct HostRecorder : public juce::AudioProcessorListener
    {
        // Every value change the processor reports lands here with its parameter index; the mutex
        // is needed because automate reports from a separate thread while tests read on the
        // message thread.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            changes.push_back (index);
        }

        // Only gesture begins are recorded and ends fall to the base class, so one
        // press-to-release gesture appears as one entry, which is what the gesture tests count.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            gestures.push_back (index);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        // Snapshots copy the vector under the lock, so a test compares a fixed list even if
        // another thread reports afterwards.
        std::vector<int> changesSnapshot()  { const std::lock_guard<std::mutex> lock (mutex); return changes; }
        std::vector<int> gesturesSnapshot() { const std::lock_guard<std::mutex> lock (mutex); return gestures; }

        std::mutex mutex;
        std::vector<int> changes, gestures;
    };

    /** The five pages, wherever they live. */
    struct PageRefs
    {
        // References rather than owners, so the case tables' lambdas reach a page the same way
        // whether Pages built it or the editor did.
        ControlContent& control;
        CharacterContent& character;
        AtmosphereContent& atmosphere;
        TextureContent& texture;
        MotionContent& motion;
    };

    /** Sets a parameter as the host's automation does: from another thread, with the
        parameter's listeners told. */
    void automate (juce::RangedAudioParameter& p, float plainValue)
    {
        // The plain value is converted with the parameter's own range first; the thread sets and
        // announces the normalised value, and join() blocks until it has, so the change is
        // complete before the caller reads anything and the by-reference capture of p stays valid.
        // Each call reaches the processor's listeners once, which is why tests skip that many
        // entries in writesSince.
        const auto normalised = p.convertTo0to1 (plainValue);
        std::thread ([&p, normalised]
        {
            p.setValue (normalised);
            p.sendValueChangedMessageToListeners (normalised);
        }).join();
    }

    /** The five module pages on one parameter tree, laid out at the size their
        frames give them, in one window on the (virtual) desktop so that mouse
        events travel the real route. */
    struct Pages
    {
        Pages()
        {
            // Five pages side by side at frame size: 5 × 207 = 1035 wide by 288 high.
            window.setSize (5 * pageWidth, pageHeight);

            // Pages land at x = 0, 207, 414, 621 and 828, one per entry of all() in its order.
            int x = 0;
            for (auto* page : all())
            {
                window.addAndMakeVisible (*page);
                page->setBounds (x, 0, pageWidth, pageHeight);
                x += pageWidth;
            }

            // As the editor does: the pages take the theme's colours from the window's look-and-feel.
            window.setLookAndFeel (&lookAndFeel);

            // The recorder listens from construction on, so every change during a test, including
            // the test's own automate calls, is recorded in order.
            host.addListener (&recorder);
        }

        // Undoes both registrations while host, recorder and lookAndFeel still exist.
        ~Pages()
        {
            host.removeListener (&recorder);
            window.setLookAndFeel (nullptr);
        }

        // Order is control, character, atmosphere, texture, motion; the constructor's layout and
        // the layout and hover tests both walk it.
        std::vector<juce::Component*> all() { return { &control, &character, &atmosphere, &texture, &motion }; }

        // Needed only by tests that send mouse events through the desktop; the others drive
        // components directly and never show the window.
        void putOnDesktop()
        {
            // Windows of tests running in other processes must not take the input away.
            testsupport::claimDesktop();
            window.setTopLeftPosition (40, 40);
            window.addToDesktop (0);
            window.setVisible (true);
            window.toFront (true);
            // Waits with a 2000 limit for the window to show; pumpMessages then lets pending
            // layout and paint messages run before the first input.
            testsupport::runMessageLoopUntil ([this] { return window.isShowing(); }, 2000);
            testsupport::pumpMessages (30);
        }

        // The parameter object in the host's tree, the same one automate writes and indexOf reads.
        juce::RangedAudioParameter& parameter (const juce::String& id) { return *host.apvts.getParameter (id); }

        // The value in the parameter's own units, as passed to automate, so expectations compare
        // like with like, e.g. 7500 after the freq box is set to 7.5.
        float plain (const juce::String& id) { return host.plain (id); }

        void automate (const juce::String& id, float plainValue)   { ::automate (parameter (id), plainValue); }

        /** Changes from this page's side (a control, a reset) as the host sees them,
            beyond those the test itself made. */
        std::vector<int> writesSince (size_t outsideChanges) const
        {
            // changesSnapshot locks the mutex, which is not a const operation, hence the
            // const_cast in a method that only reads.
            auto changes = const_cast<HostRecorder&> (recorder).changesSnapshot();
            // The first outsideChanges entries are the test's own automate calls and are dropped;
            // std::min keeps the erase inside the vector when fewer were recorded. Example:
            // recorded {4, 4, 9} with outsideChanges 1 gives {4, 9}; with outsideChanges 5 it
            // gives {}.
            changes.erase (changes.begin(), changes.begin() + (long) std::min (outsideChanges, changes.size()));
            return changes;
        }

        // The index the recorder stores for this parameter, for comparing against writesSince and
        // gesture lists.
        int indexOf (const juce::String& id) { return parameter (id).getParameterIndex(); }

        // The frame size each page gets; the layout test moves Atmosphere away from it and back.
        static constexpr int pageWidth = 207, pageHeight = 288;

        // Declared first, so it is destroyed after window, which refers to it until the destructor
        // clears that.
        ZorvikLookAndFeel lookAndFeel;
        HoverSink hover;
        // Declared before recorder and the pages, so the apvts the pages bind to exists when they
        // are built and outlives them.
        testsupport::ParameterHost host;
        HostRecorder recorder;
        // All five pages share the hover sink and the one parameter tree, so they read and write
        // the same parameters the recorder hears.
        ControlContent control { hover, host.apvts };
        CharacterContent character { hover, host.apvts };
        AtmosphereContent atmosphere { hover, host.apvts };
        TextureContent texture { hover, host.apvts };
        MotionContent motion { hover, host.apvts };
        // Built after the five pages it refers to, following declaration order.
        PageRefs refs { control, character, atmosphere, texture, motion };
        /** The strip the pages sit in, filled like a module frame. */
        struct Backdrop : public juce::Component
        {
            // Fills with the panel colour of whatever theme is current at paint time, so snapshots
            // show the pages on a frame-like background.
            void paint (juce::Graphics& g) override   { g.fillAll (getCurrentThemePalette().panel); }
        };

        Backdrop window;
        // Constructed last, after the look-and-feel and window it is given.
        ThemeFollower themeFollower { lookAndFeel, window };
    };

    // Finds a CallOutBox among desktop windows and counts it only if visible, so a box that exists
    // but is hidden reads as no popup.
    juce::CallOutBox* findOpenPopup()
    {
        auto* box = testsupport::findDesktopWindow<juce::CallOutBox>();
        return box != nullptr && box->isVisible() ? box : nullptr;
    }

    void settle()
    {
        // Long enough for a few ticks of the pages' 66 ms mirrors.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    }

    // Turns a toggle state into "lit" or "dark" so button rows compare as text like the others.
    juce::String lit (const juce::Button& b)   { return b.getToggleState() ? "lit" : "dark"; }

    // The text the slider would show for its current value, so a row checks the page's own
    // formatting, e.g. 25 shows "25%".
    juce::String sliderText (juce::Slider& s)  { return s.getTextFromValue (s.getValue()); }
} // namespace

namespace
{
    // One row: a parameter, a value set from outside, a lambda reading what the page shows for it,
    // and the expected text.
    struct ShownCase
    {
        const char* paramID;
        // In the parameter's units; the shown text can differ from it: band sliders show a
        // percent, e.g. low gain 6.0 shows "75%" and mid gain -12.0 shows "0%", and fractional
        // values show whole, 37.4 as "37%" and 99.6 as "Ducking  99%".
        float value;
        // Takes PageRefs so the same row can read Pages' own pages or the editor's.
        std::function<juce::String (PageRefs&)> shown;
        // Compared exactly, including spacing such as the two spaces in "Ducking  40%".
        const char* expected;
    };

    // Every parameter a page shows, a value set from outside, and what the page then shows.
    const ShownCase shownCases[] =
    {
        { ParamIDs::control_gate_amount,       25.0f,   [] (PageRefs& p) { return sliderText (p.control.gateSlider); },            "25%" },
        { ParamIDs::control_compressor_macro,  60.0f,   [] (PageRefs& p) { return sliderText (p.control.compressorKnob.slider); }, "60%" },
        { ParamIDs::control_color_amount,      37.0f,   [] (PageRefs& p) { return p.control.colorBox.getDisplayText(); },          "37%" },
        { ParamIDs::control_color_amount,      37.4f,   [] (PageRefs& p) { return p.control.colorBox.getDisplayText(); },          "37%" },
        { ParamIDs::control_deesser_amount,    80.0f,   [] (PageRefs& p) { return sliderText (p.control.deesserKnob.slider); },    "80%" },
        { ParamIDs::control_deesser_freq,      7340.0f, [] (PageRefs& p) { return p.control.freqBox.getDisplayText(); },           "7.3kHz" },
        { ParamIDs::control_deesser_freq,      12000.0f,[] (PageRefs& p) { return p.control.freqBox.getDisplayText(); },           "12.0kHz" },
        { ParamIDs::control_deesser_freq,      2000.0f, [] (PageRefs& p) { return p.control.freqBox.getDisplayText(); },           "2.0kHz" },
        { ParamIDs::control_deesser_listen,    1.0f,    [] (PageRefs& p) { return lit (p.control.listenButton); },                 "lit" },
        { ParamIDs::character_low_gain,        6.0f,    [] (PageRefs& p) { return sliderText (p.character.bandSliders[0]); },      "75%" },
        { ParamIDs::character_mid_gain,        -12.0f,  [] (PageRefs& p) { return sliderText (p.character.bandSliders[1]); },      "0%" },
        { ParamIDs::character_high_gain,       3.0f,    [] (PageRefs& p) { return sliderText (p.character.bandSliders[2]); },      "63%" },
        { ParamIDs::character_air_gain,        45.0f,   [] (PageRefs& p) { return sliderText (p.character.bandSliders[3]); },      "45%" },
        { ParamIDs::character_air_vintage,     1.0f,    [] (PageRefs& p) { return lit (p.character.airSwitch); },                  "lit" },
        { ParamIDs::character_low_cut,         0.3f,    [] (PageRefs& p) { return p.character.cutSlider.getTextFromValue (p.character.cutSlider.getMinValue()); }, "30%" },
        { ParamIDs::character_high_cut,        0.7f,    [] (PageRefs& p) { return p.character.cutSlider.getTextFromValue (p.character.cutSlider.getMaxValue()); }, "70%" },
        { ParamIDs::atmosphere_reverb_on,      0.0f,    [] (PageRefs& p) { return lit (p.atmosphere.reverbOnButton); },            "dark" },
        { ParamIDs::atmosphere_reverb_amount,  50.0f,   [] (PageRefs& p) { return sliderText (p.atmosphere.reverbKnob.slider); },  "50%" },
        { ParamIDs::atmosphere_reverb_decay,   3.0f,    [] (PageRefs& p) { return p.atmosphere.decayBox.getDisplayText(); },       "3.0s" },
        { ParamIDs::atmosphere_reverb_decay,   10.0f,   [] (PageRefs& p) { return p.atmosphere.decayBox.getDisplayText(); },       "10.0s" },
        { ParamIDs::atmosphere_reverb_ducking, 40.0f,   [] (PageRefs& p) { return p.atmosphere.reverbDuckingCaption.getText(); },  "Ducking  40%" },
        { ParamIDs::atmosphere_delay_on,       0.0f,    [] (PageRefs& p) { return lit (p.atmosphere.delayOnButton); },             "dark" },
        { ParamIDs::atmosphere_delay_amount,   20.0f,   [] (PageRefs& p) { return sliderText (p.atmosphere.delayKnob.slider); },   "20%" },
        { ParamIDs::atmosphere_delay_rate,     3.0f,    [] (PageRefs& p) { return p.atmosphere.rateBox.getDisplayText(); },        "1/16" },
        { ParamIDs::atmosphere_delay_rate,     0.0f,    [] (PageRefs& p) { return p.atmosphere.rateBox.getDisplayText(); },        "1/2" },
        { ParamIDs::atmosphere_delay_stereo,   1.0f,    [] (PageRefs& p) { return lit (p.atmosphere.stereoButton); },              "lit" },
        { ParamIDs::atmosphere_delay_ducking,  99.6f,   [] (PageRefs& p) { return p.atmosphere.delayDuckingCaption.getText(); },   "Ducking  99%" },
        { ParamIDs::atmosphere_low_cut,        0.25f,   [] (PageRefs& p) { return p.atmosphere.cutSlider.getTextFromValue (p.atmosphere.cutSlider.getMinValue()); }, "25%" },
        { ParamIDs::atmosphere_high_cut,       0.5f,    [] (PageRefs& p) { return p.atmosphere.cutSlider.getTextFromValue (p.atmosphere.cutSlider.getMaxValue()); }, "50%" },
        { ParamIDs::power_amount,              70.0f,   [] (PageRefs& p) { return sliderText (p.texture.amountKnob.slider); },     "70%" },
        { ParamIDs::power_post_atmosphere,     1.0f,    [] (PageRefs& p) { return lit (p.texture.postButton) + "/" + lit (p.texture.preButton); }, "lit/dark" },
        { ParamIDs::motion_amount,             33.0f,   [] (PageRefs& p) { return sliderText (p.motion.amountKnob.slider); },      "33%" },
    };
} // namespace

//==============================================================================
// Every parameter that a page shows, set from outside as automation would set it:
// the page shows it, and the host hears nothing back from the page.
TEST (ModulePages, ShowParametersChangedElsewhereWithoutWritingBack)
{

    // Each row gets a fresh Pages, so a value set in one row cannot decide what another row shows.
    for (const auto& c : shownCases)
    {
        // Labels failures with the row's ID and value, since one test runs every row.
        SCOPED_TRACE (juce::String (c.paramID) + " = " + juce::String (c.value));
        Pages pages;

        // One automate call is one recorded change, which writesSince(1) below leaves out.
        pages.automate (c.paramID, c.value);
        // Waits up to 2000 for the expected text; if it never comes, the message prints what the
        // page showed instead.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return c.shown (pages.refs) == c.expected; }, 2000))
            << "shows " << c.shown (pages.refs);
        // Runs on after the page matches, so a write-back triggered by a mirror has time to reach
        // the recorder.
        settle();

        EXPECT_EQ (c.shown (pages.refs), c.expected);
        // Any change beyond the test's own would be the page writing back.
        EXPECT_TRUE (pages.writesSince (1).empty());
        // No gesture is allowed at all: the test started none.
        EXPECT_TRUE (pages.recorder.gesturesSnapshot().empty());
    }
}

// In the editor itself, inside their frames, the pages follow every parameter they
// show, and nothing is written back.
TEST (ModulePages, FollowParametersInsideTheEditor)
{
    // The harness's editor holds the pages inside their real frames, unlike Pages, which lays them
    // out bare.
    testsupport::EditorHarness harness;
    harness.openEditor();
    // Lets the editor finish building and laying out before its pages are searched for.
    testsupport::pumpMessages (100);

    auto& editor = harness.editor();
    // Each page type is found in the editor and dereferenced into PageRefs so the case lambdas run
    // unchanged.
    PageRefs pages { *testsupport::findComponent<ControlContent> (editor),
                     *testsupport::findComponent<CharacterContent> (editor),
                     *testsupport::findComponent<AtmosphereContent> (editor),
                     *testsupport::findComponent<TextureContent> (editor),
                     *testsupport::findComponent<MotionContent> (editor) };

    // Added after the editor is open, so only changes made in the loop are recorded.
    HostRecorder recorder;
    harness.processor().addListener (&recorder);
    // Counts the test's own writes; with one recorder across all rows, page write-backs would show
    // up as extra changes at the end.
    size_t outsideChanges = 0;

    // Unlike the previous test, the rows share one editor and one parameter state, set one after
    // another.
    for (const auto& c : shownCases)
    {
        SCOPED_TRACE (juce::String (c.paramID) + " = " + juce::String (c.value));

        // The free automate on the processor's own tree, since there is no Pages here.
        automate (*harness.processor().apvts.getParameter (c.paramID), c.value);
        ++outsideChanges;
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return c.shown (pages) == c.expected; }, 2000))
            << "shows " << c.shown (pages);
    }

    // Settles before the listener is removed, so a late write-back from a mirror still gets
    // counted.
    settle();
    harness.processor().removeListener (&recorder);
    // Equal counts mean every recorded change was one of the loop's automate calls: 32 rows, 32
    // changes, none from the pages.
    EXPECT_EQ (recorder.changesSnapshot().size(), outsideChanges);
    EXPECT_TRUE (recorder.gesturesSnapshot().empty());
}

// Every parameter of the five voice modules can be reached from the editor: the
// pages follow (as the test above shows) all but the ones the module frames and the
// top bar own.
TEST (ModulePages, EveryVoiceParameterHasAControl)
{
    // The set folds repeated rows: control_deesser_freq appears three times but counts once.
    std::set<juce::String> onPages;
    for (const auto& c : shownCases)
        onPages.insert (c.paramID);

    // The frames' gain knobs, bypass buttons and preset selectors, and the tempo box.
    const std::set<juce::String> elsewhere =
    {
        ParamIDs::control_gain_db, ParamIDs::control_active, ParamIDs::control_compressor_curve,
        ParamIDs::character_gain_db, ParamIDs::character_active, ParamIDs::character_eq_curve,
        ParamIDs::atmosphere_gain_db, ParamIDs::atmosphere_active, ParamIDs::atmosphere_reverb_curve,
        ParamIDs::atmosphere_bpm,
        ParamIDs::power_gain_db, ParamIDs::power_active, ParamIDs::power_preset_type,
        ParamIDs::motion_gain_db, ParamIDs::motion_active, ParamIDs::motion_preset_type,
    };

    // A bare host is enough: only parameter IDs are read, no pages are built.
    testsupport::ParameterHost host;

    for (auto* p : host.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();

        // Only the five voice modules' prefixes are checked; any other parameter of the host is
        // ignored here.
        if (id.startsWith ("control_") || id.startsWith ("character_") || id.startsWith ("atmosphere_")
             || id.startsWith ("power_") || id.startsWith ("motion_"))
        {
            // A sum of exactly 1 catches both a parameter with no control (0) and one listed on a
            // page and elsewhere too (2).
            EXPECT_TRUE (onPages.count (id) + elsewhere.count (id) == 1) << id;
        }
    }
}

//==============================================================================
namespace
{
    // A control with a right-click reset, its parameter, a value set from outside beforehand, and
    // the plain value RESET must leave.
    struct ResetCase
    {
        const char* name;
        // Returns a Component because the rows mix sliders and value boxes; the slider value is
        // checked only where the cast to juce::Slider succeeds.
        std::function<juce::Component& (PageRefs&)> control;
        const char* paramID;
        // Differs from afterReset in every row, so a RESET that did nothing fails the wait for
        // afterReset.
        float outside;      // set from outside first
        // In plain units, e.g. 5200 for the freq box and 1.8 for the decay box.
        float afterReset;
    };

    // Every control with a right-click reset, and the value its "RESET" writes: the
    // parameter's default except for Color, which resets to clean.
    const ResetCase resetCases[] =
    {
        { "gate",            [] (PageRefs& p) -> juce::Component& { return p.control.gateSlider; },              ParamIDs::control_gate_amount,       40.0f,   0.0f },
        { "compressor",      [] (PageRefs& p) -> juce::Component& { return p.control.compressorKnob.slider; },   ParamIDs::control_compressor_macro,  55.0f,   0.0f },
        { "color box",       [] (PageRefs& p) -> juce::Component& { return p.control.colorBox; },                ParamIDs::control_color_amount,      60.0f,   0.0f },
        { "de-esser",        [] (PageRefs& p) -> juce::Component& { return p.control.deesserKnob.slider; },      ParamIDs::control_deesser_amount,    30.0f,   0.0f },
        { "freq box",        [] (PageRefs& p) -> juce::Component& { return p.control.freqBox; },                 ParamIDs::control_deesser_freq,      9000.0f, 5200.0f },
        { "low band",        [] (PageRefs& p) -> juce::Component& { return p.character.bandSliders[0]; },        ParamIDs::character_low_gain,        6.0f,    0.0f },
        { "mid band",        [] (PageRefs& p) -> juce::Component& { return p.character.bandSliders[1]; },        ParamIDs::character_mid_gain,        -6.0f,   0.0f },
        { "high band",       [] (PageRefs& p) -> juce::Component& { return p.character.bandSliders[2]; },        ParamIDs::character_high_gain,       9.0f,    0.0f },
        { "air",             [] (PageRefs& p) -> juce::Component& { return p.character.bandSliders[3]; },        ParamIDs::character_air_gain,        50.0f,   0.0f },
        { "reverb",          [] (PageRefs& p) -> juce::Component& { return p.atmosphere.reverbKnob.slider; },    ParamIDs::atmosphere_reverb_amount,  50.0f,   0.0f },
        { "decay box",       [] (PageRefs& p) -> juce::Component& { return p.atmosphere.decayBox; },             ParamIDs::atmosphere_reverb_decay,   5.0f,    1.8f },
        { "reverb ducking",  [] (PageRefs& p) -> juce::Component& { return p.atmosphere.reverbDuckingSlider; },  ParamIDs::atmosphere_reverb_ducking, 40.0f,   0.0f },
        { "delay",           [] (PageRefs& p) -> juce::Component& { return p.atmosphere.delayKnob.slider; },     ParamIDs::atmosphere_delay_amount,   65.0f,   0.0f },
        { "rate box",        [] (PageRefs& p) -> juce::Component& { return p.atmosphere.rateBox; },              ParamIDs::atmosphere_delay_rate,     0.0f,    2.0f },
        { "delay ducking",   [] (PageRefs& p) -> juce::Component& { return p.atmosphere.delayDuckingSlider; },   ParamIDs::atmosphere_delay_ducking,  20.0f,   0.0f },
        { "texture amount",  [] (PageRefs& p) -> juce::Component& { return p.texture.amountKnob.slider; },       ParamIDs::power_amount,              70.0f,   0.0f },
        { "motion amount",   [] (PageRefs& p) -> juce::Component& { return p.motion.amountKnob.slider; },        ParamIDs::motion_amount,             35.0f,   0.0f },
    };
} // namespace

// A right-button drag across any page slider or value box leaves its value alone and
// opens the reset popup; its "RESET" then writes the reset value, and nothing else.
TEST (ModulePages, RightClickOpensResetAndMovesNothing)
{
    // Each row gets a fresh window on the desktop, since the drag must travel the real mouse
    // route.
    for (const auto& c : resetCases)
    {
        SCOPED_TRACE (c.name);
        Pages pages;
        pages.putOnDesktop();
        // The outside value comes first so the checks can tell a moved value from an untouched
        // one.
        pages.automate (c.paramID, c.outside);
        settle();

        auto& control = c.control (pages.refs);
        // The drag runs lower left to upper right, so a left drag would move the control whether
        // it reads horizontal or vertical motion; e.g. a 100 by 40 control is dragged from (20,
        // 32) to (80, 8).
        const auto w = control.getWidth(), h = control.getHeight();
        testsupport::Input::drag (control, { w / 5.0f, h * 0.8f }, { w * 0.8f, h / 5.0f }, juce::ModifierKeys::rightButtonModifier);
        settle();

        // Both the parameter and, for sliders, the slider's own value must still hold the outside
        // value after the right drag.
        EXPECT_NEAR (pages.plain (c.paramID), c.outside, 1.0e-4f);
        EXPECT_TRUE (pages.writesSince (1).empty());

        if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        {
            EXPECT_NEAR (slider->getValue(), c.outside, 1.0e-4);
        }

        // A busy machine (or a sanitizer's build) may take a moment to show it.
        testsupport::runMessageLoopUntil ([] { return findOpenPopup() != nullptr; }, 3000);
        // ASSERT_NE returns from the whole test, so a missing popup or RESET button also skips the
        // remaining rows.
        auto* popup = findOpenPopup();
        ASSERT_NE (popup, nullptr);
        auto* resetButton = testsupport::findButtonWithText (*popup, "RESET");
        ASSERT_NE (resetButton, nullptr);
        resetButton->triggerClick();

        // Waits up to 2000 for the plain value to come within 1e-4 of afterReset.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return std::abs (pages.plain (c.paramID) - c.afterReset) < 1.0e-4f; }, 2000))
            << "holds " << pages.plain (c.paramID);
        settle();

        // RESET may write more than once, but every write after the test's own must be this row's
        // parameter.
        for (auto index : pages.writesSince (1))
            EXPECT_EQ (index, pages.indexOf (c.paramID));
    }
}

// Switches have no reset: a right click opens no popup and changes nothing, the host
// hears nothing, and the switch still shows its parameter. A left click flips it.
TEST (ModulePages, RightClickOnSwitchesOpensNoPopupAndChangesNothing)
{
    // A switch, its parameter, whether it is lit when the parameter is on, and the values before
    // and after a left click.
    struct Case
    {
        const char* name;
        std::function<juce::Button& (PageRefs&)> control;
        const char* paramID;
        bool litWhenOn;
        // Always 0 or 1, so EXPECT_EQ can compare them exactly.
        float start, afterLeftClick;
    };

    // Pre and post share power_post_atmosphere; pre starts at 1.0 and post at 0.0, so each left
    // click turns its own button on.
    const Case cases[] =
    {
        { "listen",          [] (PageRefs& p) -> juce::Button& { return p.control.listenButton; },      ParamIDs::control_deesser_listen,  true,  0.0f, 1.0f },
        { "air character",   [] (PageRefs& p) -> juce::Button& { return p.character.airSwitch; },       ParamIDs::character_air_vintage,   true,  0.0f, 1.0f },
        { "reverb on",       [] (PageRefs& p) -> juce::Button& { return p.atmosphere.reverbOnButton; }, ParamIDs::atmosphere_reverb_on,    true,  1.0f, 0.0f },
        { "delay on",        [] (PageRefs& p) -> juce::Button& { return p.atmosphere.delayOnButton; },  ParamIDs::atmosphere_delay_on,     true,  0.0f, 1.0f },
        { "stereo",          [] (PageRefs& p) -> juce::Button& { return p.atmosphere.stereoButton; },   ParamIDs::atmosphere_delay_stereo, true,  1.0f, 0.0f },
        { "pre atmosphere",  [] (PageRefs& p) -> juce::Button& { return p.texture.preButton; },         ParamIDs::power_post_atmosphere,   false, 1.0f, 0.0f },
        { "post atmosphere", [] (PageRefs& p) -> juce::Button& { return p.texture.postButton; },        ParamIDs::power_post_atmosphere,   true,  0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Pages pages;
        pages.putOnDesktop();
        pages.automate (c.paramID, c.start);
        settle();

        auto& button = c.control (pages.refs);
        // A right click through the desktop, which must neither open a popup nor write.
        testsupport::Input::rightClick (button);
        settle();

        EXPECT_EQ (findOpenPopup(), nullptr);
        EXPECT_EQ (pages.plain (c.paramID), c.start);
        EXPECT_TRUE (pages.writesSince (1).empty());
        EXPECT_TRUE (pages.recorder.gesturesSnapshot().empty());
        // Expected toggle is (start >= 0.5) == litWhenOn: pre at 1.0 gives true == false, dark;
        // after the click to 0.0 it gives false == false, lit.
        EXPECT_EQ (button.getToggleState(), (c.start >= 0.5f) == c.litWhenOn);

        // Only the new value and the toggle are checked after the left click, not the writes.
        testsupport::Input::click (button);
        settle();
        EXPECT_EQ (pages.plain (c.paramID), c.afterLeftClick);
        EXPECT_EQ (button.getToggleState(), (c.afterLeftClick >= 0.5f) == c.litWhenOn);
    }
}

//==============================================================================
namespace
{
    // One two-thumb slider per page: the low-cut parameter behind its minimum thumb, the high-cut
    // parameter behind its maximum, as the shownCases rows read them.
    struct CutSlider
    {
        const char* page;
        std::function<juce::Slider& (PageRefs&)> slider;
        const char* lowID;
        const char* highID;
    };

    const CutSlider cutSliders[] =
    {
        { "character",  [] (PageRefs& p) -> juce::Slider& { return p.character.cutSlider; },  ParamIDs::character_low_cut,  ParamIDs::character_high_cut },
        { "atmosphere", [] (PageRefs& p) -> juce::Slider& { return p.atmosphere.cutSlider; }, ParamIDs::atmosphere_low_cut, ParamIDs::atmosphere_high_cut },
    };
} // namespace

// After a preset or automation has moved one cut, moving the other thumb writes only
// its own parameter: the moved cut keeps its new value.
TEST (ModulePages, CutThumbWritesOnlyItsOwnParameter)
{
    // Three fresh Pages per slider, so each block starts from the default values.
    for (const auto& cut : cutSliders)
    {
        SCOPED_TRACE (cut.page);

        {
            Pages pages;
            auto& slider = cut.slider (pages.refs);
            // The high cut is moved from outside before the low thumb is set.
            pages.automate (cut.highID, 0.6f);
            settle();
            EXPECT_NEAR (slider.getMaxValue(), 0.6, 1.0e-6);

            // sendNotificationSync delivers the change at once, so the checks below need no
            // message loop.
            slider.setMinValue (0.25, juce::sendNotificationSync);

            // The low cut takes 0.25 while the high cut keeps the automated 0.6 rather than any
            // older value.
            EXPECT_NEAR (pages.plain (cut.lowID), 0.25f, 1.0e-6f);
            EXPECT_NEAR (pages.plain (cut.highID), 0.6f, 1.0e-6f);
            // Exactly one write and one gesture begin, both on the low cut.
            EXPECT_EQ (pages.writesSince (1), std::vector<int> { pages.indexOf (cut.lowID) });
            EXPECT_EQ (pages.recorder.gesturesSnapshot(), std::vector<int> { pages.indexOf (cut.lowID) });
        }

        {
            Pages pages;
            auto& slider = cut.slider (pages.refs);
            // Mirror image: the low cut moved from outside to 0.2, then the maximum thumb set to
            // 0.9.
            pages.automate (cut.lowID, 0.2f);
            settle();
            EXPECT_NEAR (slider.getMinValue(), 0.2, 1.0e-6);

            slider.setMaxValue (0.9, juce::sendNotificationSync);

            EXPECT_NEAR (pages.plain (cut.lowID), 0.2f, 1.0e-6f);
            EXPECT_NEAR (pages.plain (cut.highID), 0.9f, 1.0e-6f);
            // Only the high cut written; gestures are not checked in this block.
            EXPECT_EQ (pages.writesSince (1), std::vector<int> { pages.indexOf (cut.highID) });
        }

        {
            // Dragged with the mouse: one gesture, on the dragged thumb's parameter only.
            Pages pages;
            // This block sends real mouse events, so the window goes on the desktop.
            pages.putOnDesktop();
            auto& slider = cut.slider (pages.refs);
            pages.automate (cut.highID, 0.7f);
            settle();

            // The drag starts 2 pixels in from the left edge at mid-height, by the minimum thumb,
            // and ends at 40% of the width.
            const auto y = slider.getHeight() * 0.5f;
            testsupport::Input::drag (slider, { 2.0f, y }, { slider.getWidth() * 0.4f, y });
            settle();

            // The low cut must rise above 0.2 while the high cut stays at the automated 0.7.
            EXPECT_GT (pages.plain (cut.lowID), 0.2f);
            EXPECT_NEAR (pages.plain (cut.highID), 0.7f, 1.0e-6f);
            // One gesture begin for the whole drag.
            EXPECT_EQ (pages.recorder.gesturesSnapshot(), std::vector<int> { pages.indexOf (cut.lowID) });

            // A drag may write several values; each must be the low cut.
            for (auto written : pages.writesSince (1))
                EXPECT_EQ (written, pages.indexOf (cut.lowID));
        }
    }
}

// A right click resets the nearer thumb to its default and leaves the other cut, which
// automation has moved meanwhile, where automation put it.
TEST (ModulePages, CutRightClickResetsOnlyTheNearerThumb)
{
    for (const auto& cut : cutSliders)
    {
        SCOPED_TRACE (cut.page);
        Pages pages;
        pages.putOnDesktop();
        auto& slider = cut.slider (pages.refs);

        // Two automate calls, two recorded changes, hence writesSince(2) below.
        pages.automate (cut.lowID, 0.3f);
        pages.automate (cut.highID, 0.8f);
        settle();

        // At 10% of the width the click is nearer the low thumb at 0.3 than the high thumb at 0.8.
        testsupport::Input::rightClick (slider, juce::Point<float> (slider.getWidth() * 0.1f, slider.getHeight() * 0.5f));
        // Waits up to 2000 for the low cut to reach 0.0, its reset value here.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return pages.plain (cut.lowID) == 0.0f; }, 2000));
        settle();

        EXPECT_NEAR (pages.plain (cut.highID), 0.8f, 1.0e-6f);
        EXPECT_NEAR (slider.getMaxValue(), 0.8, 1.0e-6);
        // One write only, the low cut; the high cut stays at 0.8 in both parameter and slider.
        EXPECT_EQ (pages.writesSince (2), std::vector<int> { pages.indexOf (cut.lowID) });
        // Unlike resetCases controls, a cut slider's right click resets directly and leaves no
        // popup.
        EXPECT_EQ (findOpenPopup(), nullptr);
    }
}

// Cuts set crossed from outside (a low cut above the high cut) are shown as well as the
// slider can, and showing them writes nothing.
TEST (ModulePages, CrossedCutsAreShownWithoutWriting)
{
    for (const auto& cut : cutSliders)
    {
        SCOPED_TRACE (cut.page);
        Pages pages;
        auto& slider = cut.slider (pages.refs);

        // Low set to 0.8 before high to 0.3, leaving the pair crossed.
        pages.automate (cut.lowID, 0.8f);
        pages.automate (cut.highID, 0.3f);
        settle();

        // The slider cannot hold its minimum above its maximum, so both thumbs sit at 0.3 while
        // the low parameter keeps 0.8.
        EXPECT_NEAR (slider.getMaxValue(), 0.3, 1.0e-6);
        EXPECT_NEAR (slider.getMinValue(), 0.3, 1.0e-6);
        EXPECT_NEAR (pages.plain (cut.lowID), 0.8f, 1.0e-6f);
        // Showing the crossed pair must not write a corrected value back.
        EXPECT_TRUE (pages.writesSince (2).empty());

        // Opening the high cut again shows the low cut where it really is.
        slider.setMaxValue (0.9, juce::sendNotificationSync);
        // With the maximum at 0.9 the stored 0.8 fits again, and the minimum thumb is expected to
        // show it.
        EXPECT_NEAR (slider.getMinValue(), 0.8, 1.0e-6);
        // Only the high cut is written; the low cut stays as automation left it.
        EXPECT_EQ (pages.writesSince (2), std::vector<int> { pages.indexOf (cut.highID) });
    }
}

//==============================================================================
// The Texture position buttons show the one parameter: exactly one of them is lit,
// however the parameter got its value.
TEST (ModulePages, PrePostShowTheOnePositionParameter)
{
    // The values automated in order and which button must end up lit.
    struct Case { std::vector<float> outsideValues; const char* lit; };

    // Only the last value decides: {} keeps the default and shows pre, {0, 1, 0, 1} ends on 1 and
    // shows post.
    const Case cases[] =
    {
        { {},           "pre" },
        { { 1.0f },     "post" },
        { { 1.0f, 0.0f },"pre" },
        { { 0.0f, 1.0f, 0.0f, 1.0f }, "post" },
    };

    for (const auto& c : cases)
    {
        Pages pages;
        // Each value is one recorded change, so writesSince skips outsideValues.size() entries: 0,
        // 1, 2 or 4.
        for (auto v : c.outsideValues)
            pages.automate (ParamIDs::power_post_atmosphere, v);
        settle();

        // Exactly one of the two buttons is lit in every row.
        const auto post = juce::String (c.lit) == "post";
        EXPECT_EQ (pages.texture.postButton.getToggleState(), post);
        EXPECT_EQ (pages.texture.preButton.getToggleState(), ! post);
        EXPECT_TRUE (pages.writesSince (c.outsideValues.size()).empty());
    }
}

// Clicking a position writes it (once, in one gesture); clicking the lit one again
// writes nothing.
TEST (ModulePages, PrePostClicksWriteThePosition)
{
    Pages pages;
    // The index every expected write and gesture must carry.
    const auto index = pages.indexOf (ParamIDs::power_post_atmosphere);

    // Post writes 1; the wait gives the write time to land.
    pages.texture.postButton.triggerClick();
    testsupport::runMessageLoopUntil ([&] { return pages.plain (ParamIDs::power_post_atmosphere) == 1.0f; }, 2000);
    settle();
    EXPECT_TRUE (pages.texture.postButton.getToggleState());
    EXPECT_FALSE (pages.texture.preButton.getToggleState());

    // A second click on the already lit post, which must add no write or gesture.
    pages.texture.postButton.triggerClick();
    settle();

    // Pre writes 0.
    pages.texture.preButton.triggerClick();
    testsupport::runMessageLoopUntil ([&] { return pages.plain (ParamIDs::power_post_atmosphere) == 0.0f; }, 2000);
    settle();
    EXPECT_TRUE (pages.texture.preButton.getToggleState());
    EXPECT_FALSE (pages.texture.postButton.getToggleState());

    // Two writes and two gesture begins in total, post then pre; the repeated post click adds
    // none.
    EXPECT_EQ (pages.writesSince (0), (std::vector<int> { index, index }));
    EXPECT_EQ (pages.recorder.gesturesSnapshot(), (std::vector<int> { index, index }));
}

//==============================================================================
// A user's change of a value box is written once, in its own units; mirrored back by
// the timer, it is not written again.
TEST (ModulePages, ValueBoxesWriteInTheParameterUnits)
{
    Pages pages;

    // The box works in kHz: 7.5 must reach the parameter as 7500.
    pages.control.freqBox.setValue (7.5, true);
    // Rate index 3 is plain value 3, the value shownCases shows as "1/16".
    pages.atmosphere.rateBox.setSelectedIndex (3, true);
    pages.atmosphere.decayBox.setValue (4.2, true);
    // Color box and parameter share units, so 12 stays 12.
    pages.control.colorBox.setValue (12.0, true);
    settle();

    EXPECT_NEAR (pages.plain (ParamIDs::control_deesser_freq), 7500.0f, 0.01f);
    EXPECT_EQ (pages.plain (ParamIDs::atmosphere_delay_rate), 3.0f);
    EXPECT_NEAR (pages.plain (ParamIDs::atmosphere_reverb_decay), 4.2f, 1.0e-5f);
    EXPECT_NEAR (pages.plain (ParamIDs::control_color_amount), 12.0f, 1.0e-5f);
    // Four boxes, four writes: none repeated when the mirrors reflect the values back during
    // settle.
    EXPECT_EQ (pages.writesSince (0).size(), 4u);

    // A drag that ends where it started changes nothing the host would hear about.
    pages.atmosphere.rateBox.setSelectedIndex (3, true);
    EXPECT_EQ (pages.writesSince (0).size(), 4u);
}

//==============================================================================
namespace
{
    /** Every visible control lies inside the page and clear of every other. */
    void expectTidyLayout (juce::Component& page)
    {
        // Only direct visible children are checked; nested components and hidden controls are not.
        std::vector<juce::Component*> shown;
        for (auto* child : page.getChildren())
            if (child->isVisible())
                shown.push_back (child);

        // A child may touch the page edge; any part beyond it fails.
        for (size_t i = 0; i < shown.size(); ++i)
        {
            EXPECT_TRUE (page.getLocalBounds().contains (shown[i]->getBounds()))
                << page.getWidth() << "x" << page.getHeight() << ": " << shown[i]->getBounds().toString();

            // Starting j at i + 1 checks each pair once; juce::Rectangle::intersects needs a
            // shared area, so controls whose edges only touch pass.
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (shown[i]->getBounds().intersects (shown[j]->getBounds()))
                    << page.getWidth() << "x" << page.getHeight() << ": " << shown[i]->getBounds().toString()
                    << " and " << shown[j]->getBounds().toString();
        }
    }
} // namespace

// In every theme and at the size its frame gives it, each page keeps all its controls
// inside itself and apart from each other. The pictures go to the snapshot folder.
TEST (ModulePages, LayOutWithinTheirFramesInEveryTheme)
{
    // Each theme gets a fresh Pages built under it, so the layout judged is the one a page built
    // in that theme produces.
    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE ("theme " + juce::String (theme));
        // Set before Pages is built, so the pages are made in this theme.
        testsupport::ScopedTheme scopedTheme (theme);
        Pages pages;

        // Values away from their ends, so that fills, arcs and lit switches show.
        for (const auto& c : shownCases)
            pages.automate (c.paramID, c.value);

        // The shownCases values were just set; pumping lets the pages mirror them before layout is
        // checked and the snapshot taken.
        testsupport::pumpMessages (100);

        for (auto* page : pages.all())
            expectTidyLayout (*page);

        // The Atmosphere frame is a little smaller while it sits in the stage view.
        pages.atmosphere.setSize (202, 264);
        // Checked at 202 by 264 as well, then restored to 207 by 288 so the snapshot shows it at
        // frame size.
        expectTidyLayout (pages.atmosphere);
        pages.atmosphere.setSize (Pages::pageWidth, Pages::pageHeight);

        // Named by theme index, e.g. "module-pages-theme-9".
        testsupport::writeSnapshot (testsupport::snapshot (pages.window), "module-pages-theme-" + juce::String (theme));
    }
}

//==============================================================================
// Theme 9 gives each page's value fills and lit switches its module's accent; any
// other theme takes them away again at once.
TEST (ModulePages, ThemeNineGivesThePagesTheirModuleAccents)
{
    // A page slider and the ARGB its rotary fill colour must have in theme 9.
    struct Fill { const char* name; std::function<juce::Slider& (PageRefs&)> slider; juce::uint32 accent; };

    const Fill fills[] =
    {
        { "gate",       [] (PageRefs& p) -> juce::Slider& { return p.control.gateSlider; },              0xFFA7E00B },
        { "compressor", [] (PageRefs& p) -> juce::Slider& { return p.control.compressorKnob.slider; },   0xFFA7E00B },
        { "de-esser",   [] (PageRefs& p) -> juce::Slider& { return p.control.deesserKnob.slider; },      0xFFA7E00B },
        { "low",        [] (PageRefs& p) -> juce::Slider& { return p.character.bandSliders[0]; },        0xFF25B0E9 },
        { "air",        [] (PageRefs& p) -> juce::Slider& { return p.character.bandSliders[3]; },        0xFF25B0E9 },
        { "reverb",     [] (PageRefs& p) -> juce::Slider& { return p.atmosphere.reverbKnob.slider; },    0xFFEE1489 },
        { "delay",      [] (PageRefs& p) -> juce::Slider& { return p.atmosphere.delayKnob.slider; },     0xFFEE1489 },
        { "texture",    [] (PageRefs& p) -> juce::Slider& { return p.texture.amountKnob.slider; },       0xFFCC823D },
        { "motion",     [] (PageRefs& p) -> juce::Slider& { return p.motion.amountKnob.slider; },        0xFF9B5DE5 },
    };

    // A button and its expected on colour in theme 9 and in theme 0; stereo expects the same word
    // in both themes and listen each theme's palette toggleOn, so those two keep the theme's own
    // colour.
    struct Lit { const char* name; std::function<juce::Button& (PageRefs&)> button; juce::uint32 inThemeNine, inThemeZero; };

    const Lit lits[] =
    {
        { "reverb on", [] (PageRefs& p) -> juce::Button& { return p.atmosphere.reverbOnButton; }, 0xFFEE1489, 0xFF1D9E75 },
        { "delay on",  [] (PageRefs& p) -> juce::Button& { return p.atmosphere.delayOnButton; },  0xFFEE1489, 0xFF1D9E75 },
        { "stereo",    [] (PageRefs& p) -> juce::Button& { return p.atmosphere.stereoButton; },   0xFF1D9E75, 0xFF1D9E75 },
        { "pre",       [] (PageRefs& p) -> juce::Button& { return p.texture.preButton; },         0xFFCC823D, getThemePalette (0).toggleOn.getARGB() },
        { "listen",    [] (PageRefs& p) -> juce::Button& { return p.control.listenButton; },      getThemePalette (9).toggleOn.getARGB(), getThemePalette (0).toggleOn.getARGB() },
    };

    // Pages are built under theme 0, so theme 9 must reach pages that already exist and then be
    // taken away again.
    testsupport::ScopedTheme scopedTheme (0);
    Pages pages;

    // Order 9 then 0: the second pass checks that leaving theme 9 clears what it set.
    for (auto theme : { 9, 0 })
    {
        SCOPED_TRACE ("theme " + juce::String (theme));
        setCurrentTheme (theme);
        // Lets the already built pages react to the theme change before the colours are read.
        testsupport::pumpMessages (30);

        for (const auto& f : fills)
        {
            auto& slider = f.slider (pages.refs);
            // In theme 9 the fill is set on the slider itself; in theme 0 it must not be, so it
            // comes from the look-and-feel.
            EXPECT_EQ (slider.isColourSpecified (juce::Slider::rotarySliderFillColourId), theme == 9) << f.name;

            if (theme == 9)
            {
                EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderFillColourId).getARGB(), f.accent) << f.name;
            }
        }

        for (const auto& l : lits)
            EXPECT_EQ (l.button (pages.refs).findColour (juce::TextButton::buttonOnColourId).getARGB(),
                       theme == 9 ? l.inThemeNine : l.inThemeZero) << l.name;

        // The cut sliders get no fill colour of their own in either theme.
        EXPECT_FALSE (pages.character.cutSlider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
        EXPECT_FALSE (pages.atmosphere.cutSlider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
    }
}

// Every control of every page explains itself in the hover help; captions do not.
TEST (ModulePages, EveryControlHasHoverHelp)
{
    Pages pages;
    // Mouse moves need the window on the desktop.
    pages.putOnDesktop();

    for (auto* page : pages.all())
    {
        for (auto* child : page->getChildren())
        {
            // Captions (labels) and hidden children are skipped; only direct children are visited.
            if (dynamic_cast<juce::Label*> (child) != nullptr || ! child->isVisible())
                continue;

            // After the mouse moves onto the child, the sink must hold non-empty text.
            testsupport::Input::moveTo (*child);
            EXPECT_TRUE (pages.hover.shown.isNotEmpty()) << page->getName() << " " << child->getBounds().toString();
        }
    }
}

// Dragging a value box is one gesture for the host, from press to release, however
// many values it passes through.
TEST (ModulePages, DraggingAValueBoxIsOneGesture)
{
    Pages pages;
    pages.putOnDesktop();
    // Decay, whose reset value in resetCases is 1.8.
    auto& box = pages.atmosphere.decayBox;

    // From (20, 20) to (20, -20): 40 pixels upward, ending above the box, so the value passes
    // through several steps.
    testsupport::Input::drag (box, { 20.0f, 20.0f }, { 20.0f, -20.0f });
    settle();

    const auto index = pages.indexOf (ParamIDs::atmosphere_reverb_decay);
    // Above 1.8, the value resetCases resets decay to, so the upward drag raised it.
    EXPECT_GT (pages.plain (ParamIDs::atmosphere_reverb_decay), 1.8f);
    // One gesture begin for the whole drag.
    EXPECT_EQ (pages.recorder.gesturesSnapshot(), std::vector<int> { index });

    // Every write during the drag, however many, must be on decay.
    const auto writes = pages.writesSince (0);
    EXPECT_FALSE (writes.empty());
    for (auto written : writes)
        EXPECT_EQ (written, index);
}

// Pages built over values that were set before (a restored state) show them at once,
// without writing anything.
TEST (ModulePages, ShowTheValuesTheyAreBuiltOver)
{
    HoverSink hover;
    testsupport::ParameterHost host;
    // Writes through setValueNotifyingHost before any recorder listens, so these changes are not
    // counted.
    const auto set = [&host] (const char* id, float value)
    {
        auto* p = host.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    // Delay ducking is left unset, so its caption is expected to read "Ducking  0%".
    set (ParamIDs::atmosphere_reverb_ducking, 40.0f);
    set (ParamIDs::control_color_amount, 37.0f);
    set (ParamIDs::control_deesser_freq, 12000.0f);
    set (ParamIDs::atmosphere_delay_rate, 3.0f);
    set (ParamIDs::atmosphere_reverb_decay, 3.0f);
    set (ParamIDs::character_low_cut, 0.2f);
    set (ParamIDs::character_high_cut, 0.6f);
    set (ParamIDs::power_post_atmosphere, 1.0f);

    // Building the pages, and letting their mirrors run, changes nothing: opening the
    // editor never changes the sound.
    HostRecorder recorder;
    // Listening starts after the values are set and stops after settle, so only changes made by
    // building the pages and running their mirrors are recorded.
    host.addListener (&recorder);
    ControlContent control (hover, host.apvts);
    CharacterContent character (hover, host.apvts);
    AtmosphereContent atmosphere (hover, host.apvts);
    TextureContent texture (hover, host.apvts);
    MotionContent motion (hover, host.apvts);
    // Lets the mirrors tick a few times before the recorder is read.
    settle();
    host.removeListener (&recorder);
    EXPECT_TRUE (recorder.changesSnapshot().empty());
    EXPECT_TRUE (recorder.gesturesSnapshot().empty());

    // Each page must show the stored values it was built over, read straight from its controls.
    EXPECT_EQ (atmosphere.reverbDuckingCaption.getText(), "Ducking  40%");
    EXPECT_EQ (atmosphere.delayDuckingCaption.getText(), "Ducking  0%");
    EXPECT_EQ (control.colorBox.getDisplayText(), "37%");
    EXPECT_EQ (control.freqBox.getDisplayText(), "12.0kHz");
    EXPECT_EQ (atmosphere.rateBox.getDisplayText(), "1/16");
    EXPECT_EQ (atmosphere.decayBox.getDisplayText(), "3.0s");
    // The two-thumb slider shows both stored cuts, 0.2 and 0.6.
    EXPECT_NEAR (character.cutSlider.getMinValue(), 0.2, 1.0e-6);
    EXPECT_NEAR (character.cutSlider.getMaxValue(), 0.6, 1.0e-6);
    EXPECT_TRUE (texture.postButton.getToggleState());
    EXPECT_FALSE (texture.preButton.getToggleState());
}
