// The figure document when the dictionary changes under an open figure: the file moved,
// removed or replaced, or the image's row deleted or renamed by another program.
#include "figure/CBezierDoc.h"
#include "StoredCurves.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempDictionary.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

// The open figure's connection still holds the file it read. Whatever now lies at the path,
// nothing is written into a file the user can no longer see, and the message says why.
TEST(FigureDocStore, ADictionaryMovedRemovedOrReplacedIsNotSavedIntoAndSaysWhy)
{
    struct Case {
        const char* name;
        // Changes the file under the open figure; answers where the old file went, if anywhere.
        std::function<QString(TempDictionary&)> change;
    };
    const Case cases[] = {
        {"replaced by a copy",
         [](TempDictionary& d) {
             const QString copy = d.Folder() + QStringLiteral("/copia.mdb");
             EXPECT_TRUE(QFile::copy(d.Path(), copy));
             EXPECT_TRUE(QFile::remove(d.Path()));
             EXPECT_TRUE(QFile::rename(copy, d.Path()));
             return QString();
         }},
        {"moved away",
         [](TempDictionary& d) {
             const QString moved = d.Folder() + QStringLiteral("/ZOLV.old");
             EXPECT_TRUE(QFile::rename(d.Path(), moved));
             return moved;
         }},
        {"removed",
         [](TempDictionary& d) {
             d.Remove();
             return QString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, 1);
        ASSERT_EQ(before.size(), 4);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        ASSERT_TRUE(doc.LoadCurves(1));
        doc.m_bezier.m_pPoints[1] += QPoint(5, 5);
        doc.SetModifiedFlag(true);

        const QString moved = c.change(dict);
        EXPECT_FALSE(doc.OnSaveDocument(QString()));
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("fue movido, borrado o reemplazado")))
            << messages.Last().text.toStdString();
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("Reinicie el programa")));
        EXPECT_TRUE(doc.IsModified());
        if (QFile::exists(dict.Path())) {
            EXPECT_EQ(StoredRows(dict, 1), before);
        }
        if (!moved.isEmpty()) {
            EXPECT_EQ(StoredRowsAt(moved, 1), before);
        }
    }
}

// The image's row is what the figure is saved for: renamed it still is, deleted there is
// nothing to save into, and claiming success would leave curves that no image shows.
TEST(FigureDocStore, AnImageDeletedByAnotherProgramIsNotSavedForOneRenamedIs)
{
    struct Case {
        const char* name;
        const char* sql;
        bool saves;
    };
    const Case cases[] = {
        {"renamed", "UPDATE Imagen SET nombre = 'Otro nombre' WHERE nro_imagen = 1", true},
        {"deleted", "DELETE FROM Imagen WHERE nro_imagen = 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, 1);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        ASSERT_TRUE(doc.LoadCurves(1));
        doc.SetTitle(QStringLiteral("Cuadrado"));
        doc.m_bezier.m_pPoints[1] += QPoint(5, 5);
        doc.SetModifiedFlag(true);
        const QVariant group = dict.Scalar(QStringLiteral("SELECT nro_grupo FROM Imagen WHERE nro_imagen = 1"));
        ASSERT_TRUE(dict.Exec(QString::fromUtf8(c.sql)));

        EXPECT_EQ(doc.OnSaveDocument(QString()), c.saves);
        EXPECT_EQ(doc.IsModified(), !c.saves);
        if (c.saves) {
            EXPECT_EQ(messages.Count(), 0);
            EXPECT_EQ(StoredRows(dict, 1)[0][3].toInt(), before[0][3].toInt() + 5);
            continue;
        }
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().text,
                  QStringLiteral("La imagen Cuadrado ya no está en el diccionario: la figura no se ha guardado."));
        EXPECT_EQ(messages.Last().type, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(StoredRows(dict, 1), before);

        // The refusal holds nothing of the dictionary: another program writes, and once the
        // image is back the same window saves.
        ASSERT_TRUE(dict.Exec(QStringLiteral("INSERT INTO Imagen (nro_imagen, nombre, nro_grupo) VALUES (1, 'Cuadrado', ?)"),
                              {group}));
        EXPECT_TRUE(doc.OnSaveDocument(QString()));
        EXPECT_EQ(messages.Count(), 1);
        EXPECT_EQ(StoredRows(dict, 1)[0][3].toInt(), before[0][3].toInt() + 5);
    }
}
