// Two programs on one dictionary: the started program, and another one that changes the file
// behind its back (a connection of its own). What the other did must not make this one store
// rows that vanish or take other rows with them.
#include "EditingSupport.h"

#include "dictionary/CGroupSet.h"
#include "dictionary/CImageSet.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

class TwoPrograms : public SampleBarTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        app.Messages().Clear();
    }
};

} // namespace

// The other program emptied a group and deleted it; this one still shows it and adds an image
// to it. The image would be stored under no group: gone at the next start, and with it, by the
// walk of the filling, every image of the groups after it.
TEST_F(TwoPrograms, AnImageIsNotAddedToAGroupTheOtherDeleted)
{
    QTreeWidgetItem* cutlery = bar->Group(QStringLiteral("Cubiertos"));
    ASSERT_NE(cutlery, nullptr);
    const int key = CImageBar::GetItemData(cutlery);
    const int shown = cutlery->childCount();
    ASSERT_TRUE(dict.Exec(QStringLiteral("DELETE FROM Imagen WHERE nro_grupo = ?"), {key}));
    ASSERT_TRUE(dict.Exec(QStringLiteral("DELETE FROM Grupo WHERE nro_grupo = ?"), {key}));
    const QList<QVariantList> before = Dump(dict);

    for (QTreeWidgetItem* selected : {cutlery, cutlery->child(0)}) {
        SCOPED_TRACE(selected->text(0).toStdString());
        bar->Select(selected);
        bar->AddImage();
        ASSERT_EQ(app.Messages().Count(), 1);
        EXPECT_EQ(app.Messages().Last().text, QStringLiteral("El grupo Cubiertos ya no está en el diccionario."));
        EXPECT_EQ(app.Messages().Last().type, MB_OK);
        app.Messages().Clear();
        EXPECT_EQ(cutlery->childCount(), shown);
        EXPECT_TRUE(bar->FigureWindows().isEmpty());
        EXPECT_EQ(app.MainFrame()->GetFigureWindowCount(), 0);
        EXPECT_EQ(Dump(dict), before);
    }

    // A group that is still there takes its image as before.
    QTreeWidgetItem* shapes = bar->Group(QStringLiteral("Figuras geométricas"));
    bar->Select(shapes);
    bar->AddImage();
    EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
    EXPECT_EQ(bar->FigureWindows().size(), 1);
    bar->Type(QStringLiteral("Rombo"));
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nro_grupo FROM Imagen WHERE nombre = 'Rombo'")),
              QVariant(CImageBar::GetItemData(shapes)));
}

// The other program added an image to a group this one shows empty: deleting the group here
// would leave that image under no group.
TEST_F(TwoPrograms, AGroupTheOtherFilledIsNotDeleted)
{
    bar->NewGroup();
    bar->Type(QStringLiteral("Frutas"));
    QTreeWidgetItem* fruit = bar->Group(QStringLiteral("Frutas"));
    ASSERT_NE(fruit, nullptr);
    const int key = CImageBar::GetItemData(fruit);
    ASSERT_TRUE(dict.Exec(QStringLiteral("INSERT INTO Imagen (nombre, nro_grupo) VALUES ('Pera', ?)"), {key}));
    const QList<QVariantList> before = Dump(dict);
    app.Messages().Clear();

    bar->Select(fruit);
    app.Messages().Answer({IDYES});
    bar->Delete();
    ASSERT_EQ(app.Messages().Count(), 2);
    EXPECT_EQ(app.Messages().Messages()[0].text, QStringLiteral("¿Desea eliminar: Frutas?"));
    EXPECT_EQ(app.Messages().Last().text, QStringLiteral("El grupo debe estar vacio para ser eliminado"));
    EXPECT_EQ(app.Messages().Last().type, MB_OK);
    EXPECT_EQ(bar->Group(QStringLiteral("Frutas")), fruit);
    EXPECT_EQ(Dump(dict), before);

    // Once the other program took its image away again, the group goes.
    ASSERT_TRUE(dict.Exec(QStringLiteral("DELETE FROM Imagen WHERE nombre = 'Pera'")));
    app.Messages().Clear();
    app.Messages().Answer({IDYES});
    bar->Delete();
    EXPECT_EQ(app.Messages().Count(), 1);
    EXPECT_EQ(bar->Group(QStringLiteral("Frutas")), nullptr);
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Grupo WHERE nro_grupo = ?"), {key}).toInt(), 0);
}

// Both programs add groups and images at once: each row gets its own key and every name typed
// lands on the row its program added.
TEST_F(TwoPrograms, RowsAddedByBothKeepTheirOwnKeys)
{
    CGroupSet otherGroups;
    CImageSet otherImages;
    QList<int> groupKeys;
    for (int round = 0; round < 3; ++round) {
        bar->NewGroup();
        otherGroups.Open();
        otherGroups.AddNew();
        otherGroups.m_nombre = QStringLiteral("Ajeno %1").arg(round);
        otherGroups.Update();
        otherGroups.MoveLast();
        const int otherKey = otherGroups.m_nro_grupo;
        otherGroups.Close();
        bar->Type(QStringLiteral("Propio %1").arg(round));
        QTreeWidgetItem* own = bar->Group(QStringLiteral("Propio %1").arg(round));
        ASSERT_NE(own, nullptr);
        groupKeys << CImageBar::GetItemData(own) << otherKey;

        bar->Select(own);
        bar->AddImage();
        otherImages.Open();
        otherImages.AddNew();
        otherImages.m_nombre = QStringLiteral("Ajena %1").arg(round);
        otherImages.m_nro_grupo = CImageBar::GetItemData(own);
        otherImages.Update();
        otherImages.Close();
        bar->Type(QStringLiteral("Propia %1").arg(round));
    }
    EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
    EXPECT_EQ(QSet<int>(groupKeys.begin(), groupKeys.end()).size(), groupKeys.size());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nombre FROM Grupo WHERE nro_grupo = ?"), {groupKeys[2 * round]}),
                  QVariant(QStringLiteral("Propio %1").arg(round)));
        EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nombre FROM Grupo WHERE nro_grupo = ?"), {groupKeys[2 * round + 1]}),
                  QVariant(QStringLiteral("Ajeno %1").arg(round)));
        EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Imagen WHERE nro_grupo = ? AND nombre IN (?, ?)"),
                              {groupKeys[2 * round], QStringLiteral("Propia %1").arg(round), QStringLiteral("Ajena %1").arg(round)})
                      .toInt(),
                  2);
    }
    // This program's tree shows only what it added itself; its next start shows both.
    bar.reset();
    app.Stop();
    ASSERT_TRUE(app.Start());
    BarDriver again(app.MainFrame());
    for (int round = 0; round < 3; ++round) {
        QTreeWidgetItem* own = again.Group(QStringLiteral("Propio %1").arg(round));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->childCount(), 2);
        EXPECT_NE(again.Group(QStringLiteral("Ajeno %1").arg(round)), nullptr);
    }
}

namespace {
// The other program in the middle of a short change: it holds the write lock from its start
// until Release, and for holdMs more, then commits.
class OtherWriter {
public:
    OtherWriter(const QString& path, int holdMs)
    {
        m_thread = std::thread([this, path, holdMs] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-writer"));
                db.setDatabaseName(path);
                QSqlQuery q(db);
                m_bLocked = db.open() && q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                            && q.exec(QStringLiteral("INSERT INTO Grupo (nombre) VALUES ('Del otro')"));
                m_bStarted = true;
                if (m_bLocked) {
                    while (!m_bReleased)
                        std::this_thread::yield();
                    // The other program's change takes this long after this one began waiting.
                    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                    m_bCommitted = q.exec(QStringLiteral("COMMIT"));
                }
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other-writer"));
        });
        while (!m_bStarted)
            std::this_thread::yield();
    }
    ~OtherWriter() { Join(); }
    bool Locked() const { return m_bLocked; }
    void Release() { m_bReleased = true; }
    bool Join()
    {
        m_bReleased = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_bCommitted;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bLocked{false};
    std::atomic<bool> m_bReleased{false};
    std::atomic<bool> m_bCommitted{false};
};
} // namespace

// A change of the other program that ends well within the waiting time is waited for: the
// command goes through instead of being refused as locked.
TEST_F(TwoPrograms, AShortChangeOfTheOtherIsWaitedFor)
{
    ASSERT_GE(CRecordset::GetBusyTimeout(), 1500);
    struct Case {
        const char* what;
        std::function<void()> command;
        std::function<bool()> done;
    };
    QTreeWidgetItem* cutlery = bar->Group(QStringLiteral("Cubiertos"));
    const int cutleryImages = cutlery->childCount();
    bar->DoubleClick(bar->Image(QStringLiteral("Cuadrado")));
    ASSERT_EQ(bar->FigureWindows().size(), 1);
    auto* square = qobject_cast<CBezierDoc*>(bar->FigureWindows()[0]->GetActiveDocument());
    ASSERT_NE(square, nullptr);
    const QPoint moved = square->m_bezier.m_pPoints[1] + QPoint(3, 3);
    const Case cases[] = {
        {"saving a figure", [&] {
             square->m_bezier.m_pPoints[1] = moved;
             square->SetModifiedFlag(true);
             ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_FILE_SAVE));
         }, [&] { return !square->IsModified(); }},
        {"new group", [&] { bar->NewGroup(); }, [&] { return bar->Group(QStringLiteral("Grupo")) != nullptr; }},
        {"add image", [&] { bar->Select(cutlery); bar->AddImage(); },
         [&] { return cutlery->childCount() == cutleryImages + 1; }},
        {"delete", [&] { bar->Select(bar->Image(QStringLiteral("Tenedor"))); app.Messages().Answer({IDYES}); bar->Delete(); },
         [&] { return bar->Image(QStringLiteral("Tenedor")) == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (QLineEdit* editor = bar->Editor())
            QTest::keyClick(editor, Qt::Key_Return);
        app.Messages().Clear();
        OtherWriter other(dict.Path(), 300);
        ASSERT_TRUE(other.Locked());
        other.Release();
        c.command();
        EXPECT_TRUE(other.Join());
        EXPECT_TRUE(c.done());
        for (const QString& text : app.Messages().Texts())
            EXPECT_FALSE(text.contains(QStringLiteral("bloqueado"))) << text.toStdString();
    }
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Grupo WHERE nombre = 'Del otro'")).toInt(), 4);
    EXPECT_EQ(dict.Rows(QStringLiteral("SELECT X2, Y2 FROM Curvas WHERE nro_imagen = ? AND nro_curva = 0"),
                        {ImageKey(dict, QStringLiteral("Cuadrado"))}),
              (QList<QVariantList>{{moved.x(), moved.y()}}));
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Imagen WHERE nombre = 'Tenedor'")).toInt(), 0);
}
