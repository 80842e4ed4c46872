/*
 * Compares the Spanish texts the user reads with what the program really offers. One group of
 * tests takes names out of the built guide, ZOLV.html, with regular expressions and looks them up
 * in the menu tables or in the options dialog. The others start the program and use it with keys
 * and clicks: they open the guide with F1, read the prompts and tooltips of commands, and fold a
 * group in the image tree. The tests that open the guide window need a copy of the guide beside
 * the program before it starts.
 */
#include "app/CHelpWindow.h"
#include "app/CMainFrame.h"
#include "detect/CDetectorDlg.h"
#include "dictionary/CImageBar.h"
#include "resources/MenuTable.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QToolBar>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// A function that returns a value cannot use ASSERT, so a guide that fails to open is reported and
// yields an empty text. The callers then fail on their own checks for finding something.
QString GuideText()
{
    QFile file(QStringLiteral(ZOLV_BINARY_DIR "/ZOLV.html"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// The program started with the built guide beside it.
class HelpGuideWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString guide = QFileInfo(m_app.ProgramPath()).absolutePath() + QStringLiteral("/ZOLV.html");
        // The copy comes before Start so that the guide is in place from the beginning.
        // QFile::copy does not overwrite, so a guide already there fails the set-up.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLV_BINARY_DIR "/ZOLV.html"), guide));
        ASSERT_TRUE(m_app.Start());
    }
    void TearDown() override
    {
        // Runs while m_app still exists. There may be no window to close if the test stopped
        // before F1 opened one.
        if (CHelpWindow::Instance())
            CHelpWindow::Instance()->close();
    }

    // F1 pressed in the main window, as the user does; answers the guide's window.
    CHelpWindow* PressF1()
    {
        CMainFrame* frame = m_app.MainFrame();
        frame->activateWindow();
        // After an earlier F1 the guide may hold the focus, so the frame has to be active again
        // before it gets the key. Answers null when that, or the guide, does not come in time;
        // callers assert on it.
        if (!QTest::qWaitForWindowActive(frame))
            return nullptr;
        QTest::keyClick(frame, Qt::Key_F1);
        // On a second press the guide may be visible already and this ends at once, so callers
        // wait themselves for the effect they want to see.
        if (!WaitFor([] { return CHelpWindow::Instance() && CHelpWindow::Instance()->isVisible(); }))
            return nullptr;
        return CHelpWindow::Instance();
    }

    AppFixture m_app;
};
} // namespace

TEST(HelpGuide, EveryLinkOfTheContentsLeadsToASection)
{
    const QString html = GuideText();
    QStringList targets;
    // Takes only links within the page: href="#teclas" gives "teclas", which must then occur as
    // id="teclas".
    for (const auto& m : QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html))
        targets << m.captured(1);
    ASSERT_FALSE(targets.isEmpty());
    for (const QString& t : targets)
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(t))) << t.toStdString();
}

// A text as the user reads it: no mnemonic, no shortcut hint.
QString Shown(QString text)
{
    // Cuts at the first tab, then drops the ampersands: "&Abrir\tCtrl+A" becomes "Abrir".
    text = text.section(QLatin1Char('\t'), 0, 0);
    return text.remove(QLatin1Char('&'));
}

// Every "Menu > Item" the guide names is an item of that menu in one of the program's menus.
TEST(HelpGuide, EveryMenuPathItNamesIsInTheProgramsMenus)
{
    // Gathers the three menus into one set, so a path found in several of them counts once.
    // Entries with id 0 are left out.
    QSet<QString> paths;
    for (unsigned id : {128u, 129u, 131u})
        for (const MenuPopupDef& popup : AfxLoadMenu(id))
            for (const MenuItemDef& item : popup.items)
                if (item.id)
                    paths.insert(Shown(popup.text) + QStringLiteral(" > ") + Shown(item.text));
    ASSERT_FALSE(paths.isEmpty());
    const QString html = GuideText();
    int named = 0;
    // The page writes the arrow as an entity, so "<b>Ver &gt; Opciones</b>" is looked up as "Ver >
    // Opciones". simplified() folds line breaks and runs of spaces inside a name.
    for (const auto& m : QRegularExpression(QStringLiteral("<b>([^<]+) &gt; ([^<]+)</b>")).globalMatch(html)) {
        const QString path = m.captured(1).simplified() + QStringLiteral(" > ") + m.captured(2).simplified();
        EXPECT_TRUE(paths.contains(path)) << path.toStdString();
        ++named;
    }
    // A lower bound, so that the test cannot pass by matching nothing once the guide's markup
    // changes.
    EXPECT_GT(named, 5);
}

// The options section names the dialog's own labels, items and buttons.
TEST(HelpGuide, TheOptionsSectionNamesTheFieldsOfTheOptionsDialog)
{
    // The dialog is built but not shown; its child widgets already carry their texts.
    CDetectorDlg dlg;
    QSet<QString> texts;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        texts.insert(Shown(l->text()));
    for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
        texts.insert(Shown(b->text()));
    for (QGroupBox* g : dlg.findChildren<QGroupBox*>())
        texts.insert(Shown(g->title()));
    for (QComboBox* c : dlg.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i)
            texts.insert(c->itemText(i));
    const QString html = GuideText();
    const qsizetype from = html.indexOf(QStringLiteral("<h2 id=\"opciones\">"));
    // Searching from one past the heading keeps it from finding itself; the section ends where the
    // next h2 begins.
    const qsizetype to = html.indexOf(QStringLiteral("<h2"), from + 1);
    ASSERT_GE(from, 0);
    const QString section = html.mid(from, to - from);
    int named = 0;
    for (const auto& m : QRegularExpression(QStringLiteral("<b>([^<]+)</b>")).globalMatch(section)) {
        const QString name = m.captured(1).simplified();
        if (name.contains(QStringLiteral("&gt;")))
            continue; // a menu path
        EXPECT_TRUE(texts.contains(name)) << name.toStdString();
        ++named;
    }
    EXPECT_GT(named, 10);
}

TEST_F(HelpGuideWindow, F1AgainShowsTheContentsAfterALinkWasFollowed)
{
    CHelpWindow* help = PressF1();
    ASSERT_NE(help, nullptr);
    QTextBrowser* browser = help->GetBrowser();
    // Small enough for the contents to overflow. Without a scroll range the bar would stay at 0
    // and following the link would show nothing.
    help->resize(400, 200);
    browser->setSource(QUrl(QStringLiteral("#teclas")));
    // The view must have left the top first, or the final check for 0 would prove nothing.
    ASSERT_TRUE(WaitFor([browser] { return browser->verticalScrollBar()->value() > 0; }));
    ASSERT_EQ(PressF1(), help);
    EXPECT_TRUE(WaitFor([browser] { return browser->verticalScrollBar()->value() == 0; }));
}

TEST_F(HelpGuideWindow, F1BringsBackAMinimizedGuideAsItWas)
{
    CHelpWindow* help = PressF1();
    ASSERT_NE(help, nullptr);
    const struct {
        bool maximized;
        const char* name;
    } cases[] = {{false, "normal"}, {true, "maximized"}};
    for (const auto& c : cases) {
        // Each round sets its own state first, since both use the same window. Qt keeps the
        // maximized flag while a window is minimized, so it can be compared after the return.
        if (c.maximized)
            help->showMaximized();
        else
            help->showNormal();
        help->showMinimized();
        ASSERT_TRUE(WaitFor([help] { return help->isMinimized(); })) << c.name;
        ASSERT_EQ(PressF1(), help) << c.name;
        EXPECT_TRUE(WaitFor([help] { return !help->isMinimized(); })) << c.name;
        EXPECT_EQ(help->isMaximized(), c.maximized) << c.name;
    }
}

TEST(CommandTexts, EveryCommandShowsItsPromptAndTooltipWordForWord)
{
    // A null tooltip means that none is checked; an empty prompt is still compared and must be
    // empty.
    const struct {
        unsigned id;
        const char* prompt;
        const char* tooltip;
    } cases[] = {
        {32775, "Muestra las opciones del detector de contorno", "Opciones"},
        {32784, "Mostras/Ocultar el menú de figuras", "Menú de figuras"},
        {32786, "Habilita o desabilita el cuadro de progreso", "Ver Progreso"},
        {32789, "Reconocer la imagen", "Reconocer"},
        {32795, "Carga la imagen previa al reconocimiento", "Restaurar imagen"},
        {57600, "Crea un nuevo documento", "Nuevo"},
        {57601, "Abre un documento ya existente", "Abrir"},
        {57602, "Cierra el documento activo", "Cerrar"},
        {57603, "Guarda el documento activo", "Guardar"},
        {57604, "Guarda el documento activo con un nuevo nombre", "Guardar como"},
        {57606, "Cambia las opciones de impresora y de impresión", "Configurar impresora"},
        {57607, "Imprime el documento activo", "Imprimir"},
        {57609, "Muestra páginas completas", "Presentación preliminar"},
        {57634, "Copia la selección y la coloca en el portapapeles", "Copiar"},
        {57635, "Corta la selección y la coloca en el portapapeles", "Cortar"},
        {57637, "Inserta el contenido del portapapeles", "Pegar"},
        {57643, "Deshace la última acción", "Deshacer"},
        {57648, "Abre otra ventana para el documento activo", "Nueva ventana"},
        {57649, "Organiza los iconos en la parte inferior de la ventana", "Organizar iconos"},
        {57650, "Organiza las ventanas de modo que se superpongan", "Ventanas en cascada"},
        {57651, "Organiza las ventanas como mosaicos que no se superponen", "Ventanas en mosaico"},
        {57665, "Sale de la aplicación; le pide que guarde los documentos", "Salir"},
        {57667, "Muestra temas de ayuda", "Temas de ayuda"},
        {59392, "Muestra u oculta la barra de herramientas", "Alternar Barra de herramientas"},
        {59393, "Muestra u oculta la barra de estado", "Alternar Barra de estado"},
        // No string of their own: no prompt.
        {32771, "", nullptr},
        {1010, "", nullptr},
        {32773, "", nullptr},
        {32785, "", nullptr},
        {32778, "", nullptr},
        {32776, "", nullptr},
        {32777, "", nullptr},
        {32787, "", nullptr},
    };
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    QSet<unsigned> onButtons;
    for (const auto& c : cases) {
        // One command may have several actions, and each of them must carry the prompt. A command
        // with none ends the test.
        const QList<QAction*> actions = fixture.MainFrame()->GetCommandActions(c.id);
        ASSERT_FALSE(actions.isEmpty()) << c.id;
        for (QAction* a : actions) {
            EXPECT_EQ(a->statusTip(), QString::fromUtf8(c.prompt)) << c.id;
            // Only toolbar buttons show a tooltip; menu items never do.
            const QList<QObject*> shownIn = a->associatedObjects();
            // An action belongs to a toolbar if one is among the objects it was added to.
            const bool onToolbar = std::any_of(shownIn.begin(), shownIn.end(),
                                               [](QObject* o) { return qobject_cast<QToolBar*>(o) != nullptr; });
            if (c.tooltip && onToolbar) {
                EXPECT_EQ(a->toolTip(), QString::fromUtf8(c.tooltip)) << c.id;
                onButtons.insert(c.id);
            }
        }
    }
    // Every button of the main toolbar was among them.
    EXPECT_EQ(onButtons, (QSet<unsigned>{57601, 57603, 57607, 57635, 57634, 57637, 32784, 32786, 32789, 32795, 32775}));
}

// What the guide tells of folding a group in the image bar, done as the user does it.
TEST(HelpGuideTree, AGroupFoldsWithADoubleClickAndTheArrowKeys)
{
    TempDictionary dict(TempDictionary::Sample);
    AppFixture fixture(dict.Folder());
    ASSERT_TRUE(fixture.Start());
    // The tree must be laid out on screen before an item's rectangle can be used for clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.MainFrame()));
    QTreeWidget* tree = fixture.MainFrame()->GetImageBar()->GetTree();
    QTreeWidgetItem* group = tree->topLevelItem(1);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->text(0), QStringLiteral("Cubiertos"));
    ASSERT_TRUE(group->isExpanded());
    // Taken once for all clicks: folding hides only the rows below the group, so its own row stays
    // where it is.
    const QPoint at = tree->visualItemRect(group).center();
    // Makes the group the current item, which the arrow keys act on later.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(tree->currentItem(), group);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(group->isExpanded()) << "double click folds";
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(group->isExpanded()) << "double click unfolds";
    // Order matters for the keys: left folds only an open group and right unfolds only a closed
    // one. In the other state they would move to another item, which the last check would notice.
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_FALSE(group->isExpanded()) << "left arrow folds";
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(group->isExpanded()) << "right arrow unfolds";
    EXPECT_EQ(tree->currentItem(), group);
}
