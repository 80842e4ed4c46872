#include "platform/CRecordset.h"

#include "platform/core/AppPaths.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

QAtomicInt g_nextConnection;
int g_busyTimeoutMs = 2000;

const char* const kNoCurrentRow = "No hay ningún registro activo.";

// The engine's own texts are English and never name the file: the user first reads in
// Spanish what is wrong and with which file, then the engine's text for whoever has to mend it.
// connected: the connection to the file was open already, so the file itself was there.
QString Explain(int code, const QString& engineText, const QString& path, bool connected)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // SQLITE_READONLY_DBMOVED: the connection still holds the file it opened, but the path now
    // names another file or none. Nothing more can be written into the file the user sees.
    if (code == 1032)
        return QStringLiteral("El diccionario %1 fue movido, borrado o reemplazado por otro archivo mientras el "
                              "programa lo usaba: no se puede guardar nada en él. Reinicie el programa para usar "
                              "el archivo que hay ahora.")
            .arg(file);
    // SQLITE_READONLY_DIRECTORY: the file may be writable, but its folder takes no journal (an
    // ordinary user in a folder without write permission). Saying the file is read-only would
    // send the user to mend the wrong thing.
    const bool folderRefused = code == 1544;
    switch (code & 0xff) { // the primary result code of SQLite
    case 8:
        if (!folderRefused)
            return QStringLiteral("El diccionario %1 es de solo lectura.").arg(file); // SQLITE_READONLY
        [[fallthrough]];
    case 14: // SQLITE_CANTOPEN
        // The file is open and was read: what cannot be made is the journal beside it, without
        // which nothing is written.
        if (connected || folderRefused)
            return QStringLiteral("No se puede escribir en el diccionario %1: no hay permiso para crear archivos en "
                                  "su carpeta %2.")
                .arg(file, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return QStringLiteral("No se puede abrir el diccionario %1: el archivo no existe o no hay permiso para usarlo.").arg(file);
    case 26: return QStringLiteral("El archivo %1 no es un diccionario.").arg(file); // SQLITE_NOTADB
    case 11: return QStringLiteral("El diccionario %1 está dañado.").arg(file);      // SQLITE_CORRUPT
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return QStringLiteral("El diccionario %1 está bloqueado por otro programa.").arg(file);
    case 3:  // SQLITE_PERM
    case 23: // SQLITE_AUTH
        return QStringLiteral("No hay permiso para usar el diccionario %1.").arg(file);
    case 13: return QStringLiteral("No queda espacio en el disco para el diccionario %1.").arg(file); // SQLITE_FULL
    case 10: return QStringLiteral("Error de lectura o escritura en el diccionario %1.").arg(file); // SQLITE_IOERR
    case 19: // SQLITE_CONSTRAINT
        // The dictionary's own limit on names, known by its constraint's name.
        if (engineText.contains(QLatin1String("_hasta_255_caracteres")))
            return QStringLiteral("El diccionario no acepta nombres de más de 255 caracteres.");
        return QStringLiteral("El diccionario no acepta el valor.");
    case 18: // SQLITE_TOOBIG
    case 20: // SQLITE_MISMATCH
        return QStringLiteral("El diccionario no acepta el valor.");
    case 1: // SQLITE_ERROR
        if (engineText.startsWith(QLatin1String("no such table")) || engineText.startsWith(QLatin1String("no such column")))
            return QStringLiteral("Al diccionario %1 le falta una tabla o una columna.").arg(file);
        break;
    default: break;
    }
    return QStringLiteral("Error en el diccionario %1.").arg(file);
}

QString Describe(const QSqlError& e, const QString& path, bool connected = false)
{
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.driverText();
    if (text.isEmpty())
        return QStringLiteral("Error desconocido de la base de datos.");
    bool known = false;
    const int code = e.nativeErrorCode().toInt(&known);
    return QStringLiteral("%1\n(%2)").arg(Explain(known ? code : 0, text, path, connected), text);
}

[[noreturn]] void Throw(const QString& description)
{
    throw CDBException(description);
}

QString Unbracketed(const QString& name)
{
    QString bare = name;
    bare.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return bare;
}

} // namespace

CDBException::CDBException(QString description)
    : m_strDescription(std::move(description)), m_utf8(m_strDescription.toUtf8())
{
}

CRecordset::CRecordset() = default;

CRecordset::~CRecordset()
{
    Close();
    m_statements.clear(); // no statement may outlive its connection
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void CRecordset::SetBusyTimeout(int milliseconds) { g_busyTimeoutMs = milliseconds; }
int CRecordset::GetBusyTimeout() { return g_busyTimeoutMs; }

QString CRecordset::GetDefaultDBName() const { return AfxGetDictionaryPath(); }

void DFX_Long(CFieldExchange* pFX, const char* column, qint32& value)
{
    pFX->m_pSet->m_fields.push_back({QString::fromUtf8(column), CRecordset::Kind::Long, &value, {}});
}

void DFX_Short(CFieldExchange* pFX, const char* column, qint16& value)
{
    pFX->m_pSet->m_fields.push_back({QString::fromUtf8(column), CRecordset::Kind::Short, &value, {}});
}

void DFX_Text(CFieldExchange* pFX, const char* column, QString& value, int /*nMaxLength*/)
{
    // The width is only what a row is expected to need: longer values are read and written whole,
    // the column itself decides what it accepts.
    pFX->m_pSet->m_fields.push_back({QString::fromUtf8(column), CRecordset::Kind::Text, &value, {}});
}

void CRecordset::BindFields()
{
    if (m_bBound)
        return;
    CFieldExchange fx(this);
    DoFieldExchange(&fx);
    m_bBound = true;
}

void CRecordset::EnsureConnection()
{
    if (m_bConnected)
        return;
    const QString path = GetDefaultDBName();
    if (path.isEmpty())
        Throw(QStringLiteral("No se ha indicado el archivo de la base de datos."));
    if (m_connectionName.isEmpty())
        m_connectionName = QStringLiteral("zolv-recordset-%1").arg(g_nextConnection.fetchAndAddRelaxed(1));

    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!db.isValid())
        Throw(Describe(db.lastError(), path));
    // mode=rw: an absent file is an error instead of a new empty database.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeoutMs));
    if (!db.open())
        Throw(Describe(db.lastError(), path));
    // SQLite reads the file only at the first statement: find out now whether it is a
    // database, so that a bad file is not kept as an open connection.
    QString failure;
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            failure = Describe(probe.lastError(), path);
    }
    if (!failure.isEmpty()) {
        db.close();
        Throw(failure);
    }
    m_bConnected = true;
}

QString CRecordset::TableName() const { return GetDefaultSQL(); }

QString CRecordset::SelectList() const
{
    QString list = QStringLiteral("rowid");
    for (const Field& f : m_fields)
        list += QStringLiteral(", ") + f.column;
    return list;
}

void CRecordset::Open()
{
    if (m_bOpen)
        return;
    BindFields();
    EnsureConnection();
    RunQuery();
    m_bOpen = true;
    LoadCurrent();
}

void CRecordset::RunQuery()
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(SelectList(), TableName());
    if (!m_strFilter.isEmpty())
        sql += QStringLiteral(" WHERE (%1)").arg(m_strFilter);
    // rowid last: rows of equal sort value come in the order they were added.
    sql += m_strSort.isEmpty() ? QStringLiteral(" ORDER BY rowid")
                               : QStringLiteral(" ORDER BY %1, rowid").arg(m_strSort);

    std::vector<std::vector<QVariant>> rows;
    {
        QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            ThrowError(q.lastError());
        for (const QVariant& v : m_filterParams)
            q.addBindValue(v);
        if (!q.exec())
            ThrowError(q.lastError());
        const int columns = static_cast<int>(m_fields.size()) + 1;
        while (q.next()) {
            std::vector<QVariant> row;
            row.reserve(columns);
            row.push_back(q.value(0));
            for (int i = 1; i < columns; ++i) {
                row.push_back(q.value(i));
                CheckFits(m_fields[i - 1], row.back());
            }
            rows.push_back(std::move(row));
        }
        if (q.lastError().type() != QSqlError::NoError)
            ThrowError(q.lastError());
    }
    m_rows = std::move(rows);
    m_nPos = 0;
    m_editMode = EditMode::None;
}

void CRecordset::CheckFits(const Field& f, const QVariant& v) const
{
    if (f.kind == Kind::Text || v.isNull())
        return;
    const int bits = f.kind == Kind::Long ? 32 : 16;
    const qlonglong top = f.kind == Kind::Long ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint16>::max();
    const qlonglong bottom = f.kind == Kind::Long ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint16>::min();
    // A table made by another tool holds any kind of value in any column: read by rounding,
    // or as 0 when it is no number, a key would name another row.
    bool whole = false;
    bool inRange = false;
    QString shown;
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        whole = std::isfinite(d) && std::trunc(d) == d;
        inRange = whole && d >= double(bottom) && d <= double(top);
        shown = v.toString();
        break;
    }
    case QMetaType::QByteArray:
        shown = QStringLiteral("x'%1'").arg(QString::fromLatin1(v.toByteArray().toHex()));
        break;
    case QMetaType::QString: {
        const QString text = v.toString();
        const qlonglong value = text.toLongLong(&whole);
        inRange = whole && value >= bottom && value <= top;
        // In quotes, so that an empty or a blank text still shows.
        shown = QStringLiteral("\"%1\"").arg(text);
        break;
    }
    default: {
        const qlonglong value = v.toLongLong(&whole);
        inRange = whole && value >= bottom && value <= top;
        shown = v.toString();
        break;
    }
    }
    if (inRange)
        return;
    // Only a few words of a long text: the message has to fit on the screen.
    constexpr int kShown = 60;
    if (shown.size() > kShown)
        shown = shown.left(kShown) + QChar(0x2026) + (shown.endsWith(u'"') ? QStringLiteral("\"") : QString());
    const QString file = QDir::toNativeSeparators(QFileInfo(GetDefaultDBName()).absoluteFilePath());
    if (!whole)
        Throw(QStringLiteral("El diccionario %1 tiene en la columna %2 de la tabla %3 el valor %4, que no es un número "
                             "entero.")
                  .arg(file, Unbracketed(f.column), Unbracketed(TableName()), shown));
    // Its low bits alone would make it another value, and a key would name another row.
    Throw(QStringLiteral("El diccionario %1 tiene en la columna %2 de la tabla %3 el valor %4, fuera de rango para "
                         "un número entero de %5 bits (de %6 a %7).")
              .arg(file, Unbracketed(f.column), Unbracketed(TableName()), shown, QString::number(bits),
                   QString::number(bottom), QString::number(top)));
}

void CRecordset::ReadRow(qint64 rowid, std::vector<QVariant>& row)
{
    QSqlQuery& q = ExecPrepared(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(SelectList(), TableName()),
                                {rowid});
    if (!q.next()) {
        const QSqlError error = q.lastError();
        q.finish();
        if (error.type() != QSqlError::NoError)
            ThrowError(error);
        Throw(QStringLiteral("El registro ya no existe."));
    }
    std::vector<QVariant> read{q.value(0)};
    for (int i = 1; i <= static_cast<int>(m_fields.size()); ++i)
        read.push_back(q.value(i));
    // A statement left on its row would keep the file locked for reading.
    q.finish();
    for (int i = 1; i <= static_cast<int>(m_fields.size()); ++i)
        CheckFits(m_fields[i - 1], read[i]);
    row = std::move(read);
}

QVariant CRecordset::MemberValue(const Field& f) const
{
    switch (f.kind) {
    case Kind::Long: return QVariant(*static_cast<const qint32*>(f.member));
    case Kind::Short: return QVariant(int(*static_cast<const qint16*>(f.member)));
    case Kind::Text: return QVariant(*static_cast<const QString*>(f.member));
    }
    return {};
}

void CRecordset::SetMember(const Field& f, const QVariant& v)
{
    switch (f.kind) {
    case Kind::Long: *static_cast<qint32*>(f.member) = static_cast<qint32>(v.toLongLong()); break;
    case Kind::Short: *static_cast<qint16*>(f.member) = static_cast<qint16>(v.toLongLong()); break;
    case Kind::Text: *static_cast<QString*>(f.member) = v.isNull() ? QString() : v.toString(); break;
    }
}

void CRecordset::SetPseudoNull(const Field& f)
{
    switch (f.kind) {
    case Kind::Long: *static_cast<qint32*>(f.member) = PSEUDO_NULL_LONG; break;
    case Kind::Short: *static_cast<qint16*>(f.member) = PSEUDO_NULL_SHORT; break;
    case Kind::Text: static_cast<QString*>(f.member)->clear(); break;
    }
}

void CRecordset::LoadCurrent()
{
    const bool current = m_nPos >= 0 && m_nPos < static_cast<long long>(m_rows.size()) && !m_rows[m_nPos].empty();
    for (size_t i = 0; i < m_fields.size(); ++i)
        SetMember(m_fields[i], current ? m_rows[m_nPos][i + 1] : QVariant());
}

void CRecordset::CheckOpen() const
{
    if (!m_bOpen)
        Throw(QStringLiteral("El conjunto de registros no está abierto."));
}

void CRecordset::CheckCurrent() const
{
    CheckOpen();
    if (m_nPos < 0 || m_nPos >= static_cast<long long>(m_rows.size()) || m_rows[m_nPos].empty())
        Throw(QString::fromUtf8(kNoCurrentRow));
}

bool CRecordset::IsEOF() const
{
    return !m_bOpen || m_nPos >= static_cast<long long>(m_rows.size());
}

void CRecordset::SkipDeleted()
{
    while (m_nPos < static_cast<long long>(m_rows.size()) && m_rows[m_nPos].empty())
        ++m_nPos;
}

void CRecordset::MoveNext()
{
    CheckOpen();
    if (IsEOF())
        Throw(QString::fromUtf8(kNoCurrentRow));
    m_editMode = EditMode::None;
    ++m_nPos;
    SkipDeleted();
    LoadCurrent();
}

void CRecordset::MoveFirst()
{
    CheckOpen();
    m_editMode = EditMode::None;
    m_nPos = 0;
    SkipDeleted();
    if (IsEOF())
        Throw(QString::fromUtf8(kNoCurrentRow));
    LoadCurrent();
}

void CRecordset::MoveLast()
{
    CheckOpen();
    long long last = static_cast<long long>(m_rows.size()) - 1;
    while (last >= 0 && m_rows[last].empty())
        --last;
    if (last < 0)
        Throw(QString::fromUtf8(kNoCurrentRow));
    m_editMode = EditMode::None;
    m_nPos = last;
    LoadCurrent();
}

void CRecordset::AddNew()
{
    CheckOpen();
    m_editMode = EditMode::AddNew;
    m_nPosBeforeAdd = m_nPos;
    for (Field& f : m_fields) {
        SetPseudoNull(f);
        f.cached = MemberValue(f);
        f.dirty = false;
    }
}

void CRecordset::Edit()
{
    CheckCurrent();
    LoadCurrent();
    for (Field& f : m_fields) {
        f.cached = MemberValue(f);
        f.dirty = false;
    }
    m_editMode = EditMode::Edit;
}

void CRecordset::CancelUpdate()
{
    if (m_editMode == EditMode::None)
        return;
    if (m_editMode == EditMode::AddNew)
        m_nPos = m_nPosBeforeAdd;
    m_editMode = EditMode::None;
    LoadCurrent();
}

void CRecordset::ThrowError(const QSqlError& error) const { Throw(Describe(error, GetDefaultDBName(), m_bConnected)); }

QSqlQuery& CRecordset::ExecPrepared(const QString& sql, const QVariantList& params)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            ThrowError(q.lastError());
        it = m_statements.emplace(sql, std::move(q)).first;
    }
    QSqlQuery& q = it->second;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec()) {
        // Prepared again next time: whatever state the failure left it in goes with it.
        const QSqlError error = q.lastError();
        m_statements.erase(it);
        ThrowError(error);
    }
    return q;
}

void CRecordset::ExecOrThrow(const QString& sql, const QVariantList& params) { ExecPrepared(sql, params); }

void CRecordset::Update()
{
    CheckOpen();
    if (m_editMode == EditMode::None)
        Throw(QStringLiteral("Update sin AddNew o Edit."));

    QStringList columns;
    QVariantList values;
    for (const Field& f : m_fields) {
        const QVariant v = MemberValue(f);
        if (f.dirty || v != f.cached) {
            columns << f.column;
            values << v;
        }
    }

    if (m_editMode == EditMode::AddNew) {
        QString sql;
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(TableName());
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(TableName(), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        QSqlQuery& q = ExecPrepared(sql, values);
        const qint64 rowid = q.lastInsertId().toLongLong();
        // The row is in the store: a failure from here on must not let a retry add it twice.
        m_editMode = EditMode::None;
        std::vector<QVariant> row;
        ReadRow(rowid, row);
        // A position past the end stays past the end: the new row is not made current.
        const bool wasPastEnd = m_nPosBeforeAdd >= static_cast<long long>(m_rows.size());
        m_rows.push_back(std::move(row));
        m_nPos = wasPastEnd ? static_cast<long long>(m_rows.size()) : m_nPosBeforeAdd;
    } else {
        if (!columns.isEmpty()) {
            const qint64 rowid = m_rows[m_nPos][0].toLongLong();
            QStringList sets;
            for (const QString& c : columns)
                sets << c + QStringLiteral(" = ?");
            values << rowid;
            QSqlQuery& q = ExecPrepared(
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(TableName(), sets.join(QStringLiteral(", "))),
                values);
            if (q.numRowsAffected() == 0)
                Throw(QStringLiteral("El registro ya no existe."));
            ReadRow(rowid, m_rows[m_nPos]);
        }
    }
    m_editMode = EditMode::None;
    LoadCurrent();
}

void CRecordset::Delete()
{
    CheckCurrent();
    m_editMode = EditMode::None;
    ExecOrThrow(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(TableName()),
                {m_rows[m_nPos][0]});
    m_rows[m_nPos].clear();
}

void CRecordset::Requery()
{
    CheckOpen();
    RunQuery();
    LoadCurrent();
}

void CRecordset::Close()
{
    m_editMode = EditMode::None;
    m_bOpen = false;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_nPos = 0;
}

void CRecordset::SetFieldDirty(const void* member, bool dirty)
{
    for (Field& f : m_fields)
        if (!member || f.member == member)
            f.dirty = dirty;
}

bool CRecordset::IsFieldNull(const void* member) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        if (f.member != member)
            continue;
        if (m_editMode == EditMode::AddNew)
            return !f.dirty && MemberValue(f) == f.cached;
        if (m_nPos < 0 || m_nPos >= static_cast<long long>(m_rows.size()) || m_rows[m_nPos].empty())
            return true;
        return m_rows[m_nPos][i + 1].isNull();
    }
    return true;
}

bool CRecordset::RowExists(const QString& table, const QString& condition, const QVariantList& params)
{
    EnsureConnection();
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE (%2) LIMIT 1").arg(table, condition)))
        ThrowError(q.lastError());
    for (const QVariant& v : params)
        q.addBindValue(v);
    if (!q.exec())
        ThrowError(q.lastError());
    const bool found = q.next();
    if (q.lastError().type() != QSqlError::NoError)
        ThrowError(q.lastError());
    return found;
}

void CRecordset::BeginTrans()
{
    EnsureConnection();
    // Writing at once: a transaction that reads first and only then asks to write is refused
    // outright when another program is writing, where this one waits for it like any write.
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        ThrowError(q.lastError());
}

void CRecordset::CommitTrans()
{
    EnsureConnection();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.commit())
        ThrowError(db.lastError());
}

void CRecordset::Rollback()
{
    EnsureConnection();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.rollback())
        ThrowError(db.lastError());
}
