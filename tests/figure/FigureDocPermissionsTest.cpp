// Saving a figure into a dictionary the user may not write: the refusal names the file or its
// folder, the stored rows stay and nothing is left beside the file. Root ignores file
// permissions, so this runs only as an ordinary user.
#include "figure/CBezierDoc.h"
#include "StoredCurves.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempDictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(FigureDocPermissions, ADictionaryTheUserMayNotWriteRefusesTheSaveAndSaysWhere)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes files whatever their permissions";
    struct Case {
        const char* what;
        bool folder; // the folder is read-only rather than the file
        const char* refusal; // %1 the file, %2 its folder
    };
    const Case cases[] = {
        {"a read-only file", false, "El diccionario %1 es de solo lectura."},
        {"a file in a read-only folder", true,
         "No se puede escribir en el diccionario %1: no hay permiso para crear archivos en su carpeta %2."},
    };
    constexpr auto kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    constexpr auto kFolder = kReadOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, 4);
        ASSERT_FALSE(before.isEmpty());
        const QString target = c.folder ? dict.Folder() : dict.Path();
        ASSERT_TRUE(QFile::setPermissions(target, c.folder ? kFolder : kReadOnly));
        const QStringList files = QDir(dict.Folder()).entryList(QDir::Files);

        MessageBoxRecorder messages;
        {
            CBezierDoc doc;
            ASSERT_TRUE(doc.LoadCurves(4));
            EXPECT_EQ(messages.Count(), 0);
            doc.m_bezier.m_pPoints[3] += QPoint(10, 10);
            doc.SetModifiedFlag(true);
            EXPECT_FALSE(doc.OnSaveDocument(QString()));
            ASSERT_EQ(messages.Count(), 1);
            const QString refusal = QString::fromUtf8(c.refusal).arg(dict.Path(), dict.Folder());
            EXPECT_TRUE(messages.Last().text.startsWith(refusal)) << messages.Last().text.toStdString();
            EXPECT_EQ(messages.Last().type, MB_OK | MB_ICONSTOP);
            EXPECT_TRUE(doc.IsModified());
            EXPECT_EQ(QDir(dict.Folder()).entryList(QDir::Files), files); // no journal left behind
        }
        ASSERT_TRUE(QFile::setPermissions(target, (c.folder ? kFolder : kReadOnly) | kWrite));
        EXPECT_EQ(StoredRows(dict, 4), before);
    }
}
