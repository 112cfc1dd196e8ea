#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "ui/Themes.h"

using namespace testsupport;

TEST (EditorWindow, IsTheProjectsOwnFixedSizeEditor)
{
    EditorHarness harness;
    auto& editor = harness.editor();

    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 540);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_EQ (harness.processor().getActiveEditor(), &editor);
}
