// The start of the program where the shell meets the dictionary: what the image bar has to say
// about the dictionary file comes while the splash window is still up.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "platform/core/MessageBox.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QPointer>

using namespace e2e;

namespace {

// What the splash was doing when a message came.
struct SplashAtMessage {
    QString text;
    bool splashShown = false;
    bool splashAbove = false;
};

// A damaged, a missing and a foreign dictionary: each is told while the splash is up, and the
// splash, a plain window as every other, must not stay above the message the user has to read
// and answer before the program goes on.
TEST(StartFlow, AStartUpMessageAboutTheDictionaryIsNotHiddenUnderTheSplash)
{
    struct Case {
        const char* what;
        std::function<void(TempDictionary&)> spoil;
    };
    const std::vector<Case> cases{
        {"a text file", [](TempDictionary& d) { d.Overwrite("Lista de la compra:\npan\nleche\n"); }},
        {"no file", [](TempDictionary& d) { d.Remove(); }},
        {"another program's database", [](TempDictionary& d) {
             d.Remove();
             TempDictionary::ExecAt(d.Path(), {QStringLiteral("CREATE TABLE clientes (id INTEGER PRIMARY KEY, nombre TEXT)")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDictionary dict;
        c.spoil(dict);
        AppFixture app(dict.Folder());
        std::vector<SplashAtMessage> seen;
        MessageBoxPresenter previous = SetMessageBoxPresenter([&](const MessageBoxRequest& r) {
            SplashAtMessage s;
            s.text = r.text;
            CZOLVApp* zolv = AfxGetZolvApp();
            QWidget* splash = zolv ? zolv->GetSplashWindow() : nullptr;
            s.splashShown = splash && splash->isVisible();
            s.splashAbove = s.splashShown && splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.push_back(s);
            return IDOK;
        });
        const bool started = app.Start();
        SetMessageBoxPresenter(previous);
        ASSERT_TRUE(started);
        ASSERT_EQ(seen.size(), 1u) << "the dictionary is told about once";
        EXPECT_TRUE(seen[0].text.contains(dict.Path())) << seen[0].text.toStdString();
        EXPECT_FALSE(seen[0].splashAbove) << "the splash stays above the message: " << seen[0].text.toStdString();
        EXPECT_EQ(AfxGetZolvApp()->GetSplashWindow(), nullptr) << "the splash is gone once the window shows";
        ASSERT_TRUE(app.MainFrame());
        EXPECT_TRUE(app.MainFrame()->isVisible());
        app.Stop();
    }
}

} // namespace
