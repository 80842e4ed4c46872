#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "platform/CDocTemplate.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QMdiArea>
#include <gtest/gtest.h>

TEST(Startup, RegistersBothTypesInOrderAndOpensNoDocument)
{
    TempDictionary dict;
    AppFixture fixture(dict.Folder());
    ASSERT_TRUE(fixture.Start());
    const QList<CDocTemplate*> templates = fixture.App()->GetDocTemplates();
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templates[0]->GetResourceID(), 129u);
    EXPECT_EQ(templates[0]->GetDocString(CDocTemplate::docName), QStringLiteral("ZOLV"));
    EXPECT_EQ(templates[1]->GetResourceID(), 131u);
    EXPECT_EQ(templates[1]->GetDocString(CDocTemplate::docName), QStringLiteral("Figura"));
    CMainFrame* frame = fixture.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ZOLV"));
    EXPECT_TRUE(frame->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(fixture.App()->GetDictionaryPath(), dict.Path());
}
