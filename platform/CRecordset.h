#pragma once
// A recordset over one table of the dictionary file, reached through Qt SQL (QSQLITE).
//
// A derived class binds its members to columns in DoFieldExchange with DFX_Long, DFX_Short
// and DFX_Text, names its table in GetDefaultSQL ("[Grupo]") and may name another file in
// GetDefaultDBName (the dictionary path by default).
//
// Behaviour the dictionary code relies on:
// - m_strFilter (a WHERE condition, bare column names) and m_strSort (an ORDER BY list) stay
//   set between operations; each Open uses the values in place at that moment. Values that
//   come from outside the program go into m_filterParams, bound to the '?' of the filter.
// - The object opens its own connection lazily at the first Open, read-write and never
//   creating the file; a failed connection is tried again at the next Open. Once open the
//   connection lives as long as the object, across Close and Open.
// - The result is read whole at Open (no read lock is held while the set stays open). Rows
//   appended through the set are visible in it, after the rows of the query, whatever the
//   filter: MoveLast after AddNew/Update is the appended row.
// - Update writes only the members changed since AddNew or Edit. After AddNew every integer
//   member holds a pseudo-null value, so that assigning 0 still counts as a change; a text
//   member left empty is not written (the column stays null). A member assigned the
//   pseudo-null value itself is written only when marked with SetFieldDirty.
// - A stored value an integer member cannot hold as it is (too wide, a fraction, a word, bytes)
//   is refused at Open (and when a row is read back) rather than read by its low bits, rounded
//   or as 0. A null is read as 0; IsFieldNull tells it apart.
// - Every failure throws CDBException: a Spanish explanation that names the file, then on a
//   line of its own the engine's text in parentheses. All values are bound as parameters.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QSqlQuery>
#include <exception>
#include <map>
#include <vector>

class CDBException : public std::exception {
public:
    explicit CDBException(QString description);
    const char* what() const noexcept override { return m_utf8.constData(); }

    QString m_strDescription;

private:
    QByteArray m_utf8;
};

class CFieldExchange;
class QSqlError;

class CRecordset {
public:
    CRecordset();
    virtual ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // Integer members hold these after AddNew until they are assigned.
    static constexpr qint32 PSEUDO_NULL_LONG = 0x4a4d4120;
    static constexpr qint16 PSEUDO_NULL_SHORT = 0x7ee4;

    void Open();
    bool IsOpen() const { return m_bOpen; }
    bool IsEOF() const;
    void MoveNext();
    void MoveFirst();
    void MoveLast();
    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    void Requery();
    void Close();

    // True when the current row holds null in the column bound to that member.
    bool IsFieldNull(const void* member) const;
    // Has Update write that member (every member when null) even if it still compares equal
    // to its value when AddNew or Edit began, as a member assigned the pseudo-null does.
    void SetFieldDirty(const void* member, bool dirty = true);

    // Whether another table of the same file has a row that meets the condition ('?' for the
    // values), read on this object's connection and so inside its transaction.
    bool RowExists(const QString& table, const QString& condition, const QVariantList& params);

    // Transactions on this object's own connection (Open first). After Rollback, Requery:
    // the rows already read are not rolled back with the store. BeginTrans takes the write
    // lock at once, waiting for another program's as any write does.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    QString m_strFilter;
    QString m_strSort;
    QVariantList m_filterParams;

    // How long an operation waits for another connection's lock before it fails.
    static void SetBusyTimeout(int milliseconds);
    static int GetBusyTimeout();

protected:
    virtual QString GetDefaultDBName() const;
    virtual QString GetDefaultSQL() const = 0;
    virtual void DoFieldExchange(CFieldExchange* pFX) = 0;

private:
    friend class CFieldExchange;
    friend void DFX_Long(CFieldExchange*, const char*, qint32&);
    friend void DFX_Short(CFieldExchange*, const char*, qint16&);
    friend void DFX_Text(CFieldExchange*, const char*, QString&, int);

    enum class Kind { Long, Short, Text };
    struct Field {
        QString column;
        Kind kind;
        void* member;
        QVariant cached; // value when AddNew or Edit began
        bool dirty = false;
    };
    enum class EditMode { None, AddNew, Edit };

    void BindFields();
    void EnsureConnection();
    void RunQuery();
    QString SelectList() const;
    QString TableName() const;
    void LoadCurrent();
    void ReadRow(qint64 rowid, std::vector<QVariant>& row);
    // Raises the failure when a stored value is not a number the member it is read into holds.
    void CheckFits(const Field& f, const QVariant& v) const;
    QVariant MemberValue(const Field& f) const;
    void SetMember(const Field& f, const QVariant& v);
    void SetPseudoNull(const Field& f);
    void CheckOpen() const;
    void CheckCurrent() const;
    void SkipDeleted();
    void ExecOrThrow(const QString& sql, const QVariantList& params);
    // Runs the statement of that text with the values bound in order. Statements are prepared
    // once and kept on this object's connection: a save of many rows runs the same few over
    // and over.
    QSqlQuery& ExecPrepared(const QString& sql, const QVariantList& params);
    // Raises the failure, described with this recordset's file.
    [[noreturn]] void ThrowError(const QSqlError& error) const;

    QString m_connectionName;
    bool m_bConnected = false;
    bool m_bOpen = false;
    bool m_bBound = false;
    std::vector<Field> m_fields;
    // Each row: rowid, then the bound columns in binding order. A deleted row stays in place
    // (empty vector) so that positions do not shift.
    std::vector<std::vector<QVariant>> m_rows;
    long long m_nPos = 0; // m_rows.size() past the last row
    EditMode m_editMode = EditMode::None;
    long long m_nPosBeforeAdd = 0;
    std::map<QString, QSqlQuery> m_statements;
};

// Field exchange: DoFieldExchange lists the bound members in column order.
class CFieldExchange {
public:
    explicit CFieldExchange(CRecordset* set) : m_pSet(set) {}
    CRecordset* m_pSet;
};

void DFX_Long(CFieldExchange* pFX, const char* column, qint32& value);
void DFX_Short(CFieldExchange* pFX, const char* column, qint16& value);
void DFX_Text(CFieldExchange* pFX, const char* column, QString& value, int nMaxLength = 255);
