/*
 * Starts the real application and checks its live menu bar: what it lists, which commands come out
 * enabled, and which commands the accelerator keys send. The expected menus are written in the
 * same text form that MenuBarLines produces, so a whole menu bar is compared as one list of
 * strings. Documents are opened through the application's template list, by index 0 or 1, and the
 * menu bar is expected to follow whichever document is active. Each test builds its own AppFixture
 * and must see Start succeed before it uses the main frame.
 */
#include "AcceleratorTable.h"
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// One menu as "Popup|id Text|0|id Text" lines, separators as 0, from the live menu bar.
QStringList MenuBarLines(CMainFrame* frame)
{
    QStringList lines;
    for (QAction* top : frame->menuBar()->actions()) {
        QString line = top->text();
        // The command id comes from the action's data, and the text keeps its ampersand and the
        // key hint after the tab. A changed mnemonic or hint therefore fails the comparison just
        // as a changed id does.
        for (QAction* item : top->menu()->actions())
            line += item->isSeparator() ? QStringLiteral("|0") : QStringLiteral("|%1 %2").arg(item->data().toUInt()).arg(item->text());
        lines << line;
    }
    return lines;
}

// These shared pieces must stay above the menu lists that use them, because globals in one file
// are initialised in the order they are written.
const QStringList kEdit = {QStringLiteral("&Editar|57643 &Deshacer\tCtrl+Z|0|57635 Cor&tar\tCtrl+X|57634 &Copiar\tCtrl+C|57637 &Pegar\tCtrl+V")};
const QString kWindow = QStringLiteral("Ven&tana|57648 &Nueva ventana|57650 &Cascada|57651 &Mosaico|57649 &Organizar iconos");
const QString kHelp = QStringLiteral("Ay&uda|57667 Temas de &ayuda|0|57664 &Acerca de ZOLV...");

// Expected while no document is open: there is no edit menu and no window menu.
const QStringList kMenu128 = {
    QStringLiteral("&Archivo|57601 &Abrir...\tCtrl+A|0|57606 Con&figurar impresora...|0|57665 &Salir"),
    QStringLiteral("&Ver|59392 Barra de &herramientas|59393 Barra de &estado|32784 Barra de imágenes"),
    QStringLiteral("&Imágenes|32771 Nuevo grupo|1010 Agregar imagen|57603 &Guardar\tCtrl+G|0|32773 Eliminar|32772 &Seleccionar imágenes"),
    QStringLiteral("&Reconocimiento|32774 &Buscar...|32775 &Opciones..."),
    kHelp,
};
// Expected while a document of template 0 is active.
const QStringList kMenu129 = {
    QStringLiteral("&Archivo|57600 &Nuevo\tCtrl+N|57601 &Abrir...\tCtrl+A|57602 &Cerrar|57603 &Guardar\tCtrl+G|57604 Guardar c&omo...|0|"
                   "57607 &Imprimir...\tCtrl+I|57609 &Presentación preliminar|57606 Con&figurar impresora...|0|57665 &Salir"),
    kEdit[0],
    QStringLiteral("&Ver|59392 Barra de &herramientas|59393 Barra de &estado"),
    QStringLiteral("&Reconocimiento|32774 &Buscar...|32775 &Opciones...|0|32795 &Restaurar Imagen"),
    kWindow,
    kHelp,
};
// Expected while a document of template 1 is active. It shares the edit, window and help menus
// with the list above but differs in the others.
const QStringList kMenu131 = {
    QStringLiteral("&Archivo|57601 &Abrir...\tCtrl+A|57602 &Cerrar|0|57607 &Imprimir...\tCtrl+I|57609 &Presentación preliminar|"
                   "57606 Con&figurar impresora...|0|57665 &Salir"),
    kEdit[0],
    QStringLiteral("&Ver|59392 Barra de &herramientas|59393 Barra de &estado|32787 Barra de &dibujo|32784 Barra de &imágenes"),
    QStringLiteral("&Imágenes|32771 &Nuevo grupo|1010 &Agregar imagen|57603 &Guardar\tCtrl+G|0|32773 &Eliminar|32783 Img view"),
    kWindow,
    kHelp,
};

// The type is a position in the application's template list, so reordering the templates changes
// which document each test gets.
CDocument* NewDocument(AppFixture& fixture, int type)
{
    return fixture.App()->GetDocTemplates().at(type)->OpenDocumentFile(QString());
}

// The state of the command's item as the open menu shows it; the chain's answer for a
// command that the current menu bar does not list.
bool Enabled(CMainFrame* frame, unsigned id)
{
    for (QAction* top : frame->menuBar()->actions()) {
        // The signal is emitted by hand, as opening the popup would, so that item states refreshed
        // at that moment are current before they are read.
        emit top->menu()->aboutToShow();
        for (QAction* item : top->menu()->actions()) {
            if (!item->isSeparator() && item->data().toUInt() == id)
                return item->isEnabled();
        }
    }
    // With no document open, ID_EDIT_COPY gets here, because that menu bar has no edit menu.
    return frame->GetCommandState(id).m_bEnabled;
}
} // namespace

TEST(Menus, TheMenuBarFollowsTheActiveDocumentType)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    EXPECT_EQ(MenuBarLines(frame), kMenu128);

    CDocument* picture = NewDocument(fixture, 0);
    EXPECT_EQ(MenuBarLines(frame), kMenu129);
    CDocument* figure = NewDocument(fixture, 1);
    EXPECT_EQ(MenuBarLines(frame), kMenu131);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ZOLV - Figura1"));

    // Activating the older document again shows that the menu and title follow activation, not
    // just the opening of a document.
    picture->GetFirstView()->GetParentFrame()->MDIActivate();
    EXPECT_EQ(MenuBarLines(frame), kMenu129);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ZOLV - ZOLV1"));

    picture->OnCloseDocument();
    figure->OnCloseDocument();
    // Objects released with deleteLater go only when their deferred delete event is delivered. No
    // event loop runs here, so the events are sent by hand before the frame is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MenuBarLines(frame), kMenu128);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ZOLV"));
}

TEST(Menus, CommandsThatNoOneHandlesAreDisabled)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    struct Case {
        int docType;  // -1 none, 0 picture, 1 figure
        unsigned id;
        bool enabled;
    } cases[] = {
        {-1, ID_FILE_OPEN, true},        {-1, ID_FILE_PRINT_SETUP, true}, {-1, ID_APP_EXIT, true},
        {-1, ID_VIEW_TOOLBAR, true},     {-1, ID_VIEW_IMAGEBAR, true},    {-1, ID_HELP_FINDER, true},
        {-1, ID_APP_ABOUT, true},        {-1, ID_SEARCH, false},          {-1, ID_SELECT_IMAGES, false},
        {-1, ID_FILE_SAVE, false},       {-1, ID_WINDOW_NEW, false},      {-1, ID_EDIT_COPY, false},
        {0, ID_FILE_CLOSE, true},        {0, ID_FILE_SAVE, true},         {0, ID_FILE_SAVE_AS, true},
        {0, ID_FILE_NEW, true},          {0, ID_WINDOW_NEW, true},        {0, ID_WINDOW_CASCADE, true},
        {0, ID_EDIT_UNDO, false},        {0, ID_EDIT_CUT, false},         {0, ID_EDIT_PASTE, false},
        {0, ID_SEARCH, false},           {1, ID_IMG_VIEW, true},          {1, ID_VIEW_DRAWBAR, true},
        {1, ID_EDIT_COPY, false},        {1, ID_WINDOW_ARRANGE, true},
    };
    // One document is opened per type and every row of that type is checked against it. It is then
    // closed and its deferred deletes are sent, so the next type does not start with it still
    // open.
    for (int type : {-1, 0, 1}) {
        CDocument* doc = type < 0 ? nullptr : NewDocument(fixture, type);
        for (const Case& c : cases) {
            if (c.docType == type) {
                EXPECT_EQ(Enabled(frame, c.id), c.enabled) << "type " << type << " command " << c.id;
            }
        }
        if (doc)
            doc->OnCloseDocument();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(Accelerators, EveryKeyOfTheTableSendsItsCommand)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    frame->activateWindow();
    // Shortcuts are matched against the active window, so key clicks sent earlier could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QList<unsigned> sent;
    // Probes at the head of the chain (no document is open: the main frame).
    for (const Accel& c : kTable128)
        frame->OnCommand(c.id, [&sent, id = c.id] { sent << id; });
    for (const Accel& c : kTable128) {
        sent.clear();
        QTest::keyClick(frame, c.key, c.mods);
        // Comparing the whole list also catches a key that sends its command twice or sends a
        // second command with it.
        EXPECT_EQ(sent, QList<unsigned>{c.id}) << "key " << c.key;
    }
    // Ctrl+I, the hint the menus show for printing, is no key of the table.
    sent.clear();
    QTest::keyClick(frame, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(sent.isEmpty());
}

TEST(Accelerators, AKeyForADisabledCommandDoesNothing)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    int saves = 0;
    // A handler is installed so that the command could run. Without one the count would stay at 0
    // even if the disabled state were ignored.
    fixture.App()->OnCommand(ID_FILE_SAVE, [&saves] { ++saves; });
    fixture.App()->OnUpdateCommand(ID_FILE_SAVE, [](CCmdUI* ui) { ui->Enable(false); });
    QTest::keyClick(frame, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(saves, 0);
}
