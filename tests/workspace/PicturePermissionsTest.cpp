// Pictures the user may not read or write: the refusal names the file and why, and the
// old file stays whole. Root ignores file permissions, so these run only as an ordinary user.
#include "PictureFixture.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
constexpr QFileDevice::Permissions kReadOnlyFolder = kReadOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kWritableFolder = kReadOnlyFolder | QFileDevice::WriteOwner | QFileDevice::WriteUser;

} // namespace

class PicturePermissions : public PictureFixture {
protected:
    void SetUp() override
    {
        if (geteuid() == 0)
            GTEST_SKIP() << "root reads and writes files whatever their permissions";
        PictureFixture::SetUp();
    }
    void TearDown() override
    {
        if (geteuid() == 0)
            return;
        QFile::setPermissions(m_dir.path(), kWritableFolder);
        PictureFixture::TearDown();
    }
};

TEST_F(PicturePermissions, APictureThatCannotBeReadIsNamedWithTheReason)
{
    const QString path = Write("cerrada.bmp", GreyBmp8(8, 8, Where));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_EQ(Open(path), nullptr);
    ASSERT_EQ(Messages().Count(), 1);
    EXPECT_EQ(Messages().Last().text,
              QStringLiteral("No se puede abrir el archivo %1: no hay permiso para leerlo.").arg(path));
    EXPECT_TRUE(Frames().isEmpty());

    // Taken away after opening: "Restaurar imagen" says so and the picture stays as shown.
    ASSERT_TRUE(QFile::setPermissions(path, kReadOnly));
    CZOLVDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Messages().Clear();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    ASSERT_TRUE(Main()->RouteCommand(32795));
    ASSERT_EQ(Messages().Count(), 1);
    EXPECT_EQ(Messages().Last().text,
              QStringLiteral("No se puede abrir el archivo %1: no hay permiso para leerlo.").arg(path));
    ASSERT_FALSE(doc->m_dib.IsEmpty());
    EXPECT_EQ(doc->m_dib.GetPixelSize(), QSize(8, 8));
}

TEST_F(PicturePermissions, SavingWhereTheUserMayNotWriteSaysWhyAndKeepsTheOldFile)
{
    struct Case {
        const char* what;
        bool folder; // the folder is read-only rather than the file
        bool saveAs; // "Guardar como" onto the file rather than "Guardar"
        const char* reason; // %1 the folder
    };
    const Case cases[] = {
        {"Guardar on a read-only file", false, false, "el archivo es de solo lectura"},
        {"Guardar como onto a read-only file", false, true, "el archivo es de solo lectura"},
        {"Guardar in a read-only folder", true, false, "no hay permiso para crear archivos en la carpeta %1"},
        {"Guardar como into a read-only folder", true, true, "no hay permiso para crear archivos en la carpeta %1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.bmp"));
        const QByteArray original = GreyBmp8(6, 4, Where);
        ASSERT_TRUE(WriteBytes(path, original));
        CZOLVDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        doc->m_dib.m_pBits[0] = 250;
        ASSERT_TRUE(QFile::setPermissions(c.folder ? dir.path() : path, c.folder ? kReadOnlyFolder : kReadOnly));
        Messages().Clear();
        m_dialogs.clear();
        // A read-only file sends "Guardar" to the dialog; the user picks the same file again.
        m_nextPath = path;
        ASSERT_TRUE(Main()->RouteCommand(c.saveAs ? 57604 : 57603));
        EXPECT_EQ(m_dialogs.size(), (c.saveAs || !c.folder) ? 1 : 0);
        ASSERT_EQ(Messages().Count(), 1) << Messages().Texts().join(u'|').toStdString();
        const QString reason = QString::fromUtf8(c.reason).arg(QDir::toNativeSeparators(dir.path()));
        EXPECT_EQ(Messages().Last().text, QStringLiteral("Error de escritura en %1: %2.").arg(path, reason));
        EXPECT_EQ(doc->GetPathName(), path);
        QFile::setPermissions(dir.path(), kWritableFolder);
        EXPECT_EQ(ReadBytes(path), original);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.bmp"}); // no temporary left
        doc->OnCloseDocument();
    }
}
