#include "figure/CBezierDoc.h"

#include "platform/core/MessageBox.h"
#include "resource.h"

#include <QStringList>

#include <limits>
#include <new>
#include <vector>

namespace {

// Shape given to an image that has no curve records yet: four curves, one closed loop.
constexpr int kDefaultShape[4][6] = {
    {352, 245, 351, 196, 334, 160},
    {269, 160, 226, 159, 187, 182},
    {186, 247, 188, 289, 210, 319},
    {273, 322, 334, 320, 353, 293},
};

// Stored coordinates beyond this are refused: the editor's arithmetic (frames, repaint boxes,
// drags) must stay far from the ends of the integer range, and no window is that large.
constexpr int kMaxCoordinate = 1000000;
static_assert(kMaxCoordinate == 1000000, "the refusal of such a figure says a million in words");

// Why the image's stored curves cannot be edited, or empty when they can. Asked before the set
// is opened for values that are no whole numbers, which the set refuses in its own words, and
// after it for coordinates, which it reads.
QString StoredCurvesRefusal(CBezierSet& set, int nImage, bool opened)
{
    const QString columns[] = {QStringLiteral("X1"), QStringLiteral("Y1"), QStringLiteral("X2"),
                               QStringLiteral("Y2"), QStringLiteral("X3"), QStringLiteral("Y3")};
    QStringList notInteger{QStringLiteral("typeof(nro_curva) <> 'integer'")};
    QStringList outOfRange;
    for (const QString& c : columns) {
        notInteger << QStringLiteral("typeof(%1) <> 'integer'").arg(c);
        outOfRange << QStringLiteral("%1 NOT BETWEEN ? AND ?").arg(c);
    }
    const QString image = QStringLiteral("nro_imagen = ? AND (%1)");
    if (!opened) {
        if (set.RowExists(QStringLiteral("[Curvas]"), image.arg(notInteger.join(QStringLiteral(" OR "))), {nImage}))
            return QStringLiteral("La figura guardada tiene valores vacíos o que no son números enteros: "
                                  "no se puede editar.");
        return QString();
    }
    QVariantList params{nImage};
    for (int k = 0; k < 6; ++k)
        params << -kMaxCoordinate << kMaxCoordinate;
    if (set.RowExists(QStringLiteral("[Curvas]"), image.arg(outOfRange.join(QStringLiteral(" OR "))), params))
        return QStringLiteral("La figura guardada tiene coordenadas fuera de rango (más de un millón de píxeles): "
                              "no se puede editar.");
    return QString();
}

} // namespace

CBezierDoc::CBezierDoc()
{
    OnCommand(ID_FILE_SAVE, [this] { OnSaveDocument(QString()); });
    // The figure is stored only in the dictionary: there is no other name to save it under.
    RemoveCommand(ID_FILE_SAVE_AS);
}

CBezierDoc::~CBezierDoc() = default;

bool CBezierDoc::LoadCurves(int nImage)
{
    m_nImage = nImage;
    // The image's name, taken as the path when the window was opened, names no file: kept, a
    // name such as "Img1.bmp" would stand for the picture of that name in the working folder,
    // and opening that picture would bring this window up instead.
    m_strPathName.clear();
    m_set.m_strFilter = QStringLiteral("nro_imagen = ?");
    m_set.m_filterParams = {nImage};
    m_set.m_strSort = QStringLiteral("nro_curva");
    const int nBefore = m_bezier.m_nPoints;
    int nCurves = 0;
    bool bOutOfMemory = false;
    try {
        // Judged on the stored values themselves: the members show an empty value as 0, and the
        // set would refuse a text or a fraction in words that do not say it is the figure.
        if (const QString refusal = StoredCurvesRefusal(m_set, nImage, false); !refusal.isEmpty()) {
            AfxMessageBox(refusal, MB_OK);
            return false;
        }
        m_set.Open();
        if (!m_set.IsOpen())
            return true;
        if (m_set.IsEOF()) {
            for (const auto& r : kDefaultShape)
                m_bezier.AddCurve(r[0], r[1], r[2], r[3], r[4], r[5]);
            nCurves = 4;
        } else {
            const QString refusal = StoredCurvesRefusal(m_set, nImage, true);
            if (!refusal.isEmpty()) {
                // Closed, so that the stored figure cannot be saved over.
                m_set.Close();
                AfxMessageBox(refusal, MB_OK);
                return false;
            }
            std::vector<int> values; // six a row
            while (!m_set.IsEOF()) {
                values.insert(values.end(), {m_set.m_X1, m_set.m_Y1, m_set.m_X2, m_set.m_Y2, m_set.m_X3, m_set.m_Y3});
                m_set.MoveNext();
            }
            nCurves = static_cast<int>(values.size() / 6);
            // Curve by curve, the figure would copy all its points again for every row.
            m_bezier.AddCurves(values.data(), nCurves);
        }
    } catch (const CDBException& e) {
        // A half-read figure must never be saved over the stored one.
        m_set.Close();
        AfxMessageBox(e.m_strDescription, MB_OK);
        return false;
    } catch (const std::bad_alloc&) {
        // The rows of a large figure, on their way to it: reached from a double click, this
        // would end the program.
        bOutOfMemory = true;
    }
    if (!bOutOfMemory)
        m_bezier.Close();
    // The figure adds its points without a result: out of memory it simply stops growing.
    if (bOutOfMemory || m_bezier.m_nPoints < nBefore + 3 * nCurves || !m_bezier.m_bClosed) {
        // Closed, so that the part that was read cannot be saved over the stored figure.
        m_set.Close();
        if (nBefore == 0) {
            delete[] m_bezier.m_pPoints;
            m_bezier.m_pPoints = nullptr;
            m_bezier.m_nPoints = 0;
            m_bezier.m_bClosed = false;
        }
        AfxMessageBox(QStringLiteral("No hay memoria suficiente para cargar la figura."), MB_OK);
        return false;
    }
    return true;
}

bool CBezierDoc::IsModified() { return CDocument::IsModified(); }

void CBezierDoc::SetModifiedFlag(bool bModified)
{
    m_bChanged = bModified;
    CDocument::SetModifiedFlag(bModified);
}

bool CBezierDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

bool CBezierDoc::OnOpenDocument(const QString&) { return true; }

bool CBezierDoc::OnSaveDocument(const QString&)
{
    if (!m_set.IsOpen()) {
        AfxMessageBox(QStringLiteral("Base de datos no disponible para guardar"), MB_OK);
        return false;
    }
    const int nCurves = m_bezier.m_nPoints / 3;
    if (nCurves > std::numeric_limits<qint16>::max() + 1) {
        AfxMessageBox(QStringLiteral("La figura tiene demasiadas curvas para guardarla (%1; como máximo %2).")
                          .arg(nCurves)
                          .arg(std::numeric_limits<qint16>::max() + 1),
                      MB_OK | MB_ICONSTOP);
        return false;
    }
    // Loading refuses such points: saved, the figure could never be edited again.
    for (int i = 0; i < m_bezier.m_nPoints; ++i) {
        const QPoint& p = m_bezier.m_pPoints[i];
        if (p.x() > kMaxCoordinate || p.x() < -kMaxCoordinate || p.y() > kMaxCoordinate
            || p.y() < -kMaxCoordinate) {
            AfxMessageBox(QStringLiteral("La figura tiene coordenadas fuera de rango (más de un millón de píxeles): "
                                         "no se puede guardar."),
                          MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    // One transaction: a failure part-way, or the program ending mid-save, keeps the old rows.
    bool bInTrans = false;
    const auto undo = [&] {
        if (!bInTrans)
            return;
        try {
            m_set.CancelUpdate();
            m_set.Rollback();
        } catch (const CDBException&) {
            // The engine drops an unfinished transaction with the connection anyway.
        }
        try {
            m_set.Requery();
        } catch (const CDBException&) {
        } catch (const std::bad_alloc&) {
        }
    };
    try {
        m_set.BeginTrans();
        bInTrans = true;
        // Another program may have deleted the image: its curves would then be written where
        // no image shows them, and the user told they were saved.
        if (!m_set.RowExists(QStringLiteral("[Imagen]"), QStringLiteral("nro_imagen = ?"), {m_nImage})) {
            m_set.Rollback();
            AfxMessageBox(QStringLiteral("La imagen %1 ya no está en el diccionario: la figura no se ha guardado.")
                              .arg(GetTitle()),
                          MB_OK | MB_ICONSTOP);
            return false;
        }
        m_set.Requery();
        while (!m_set.IsEOF()) {
            m_set.Delete();
            m_set.MoveNext();
        }
        QPoint p1, p2, p3;
        for (int i = 0; i < nCurves; ++i) {
            m_bezier.GetCurve(i, p1, p2, p3);
            m_set.AddNew();
            m_set.m_nro_imagen = m_nImage;
            m_set.m_nro_curva = static_cast<qint16>(i);
            m_set.m_X1 = p1.x();
            m_set.m_Y1 = p1.y();
            m_set.m_X2 = p2.x();
            m_set.m_Y2 = p2.y();
            m_set.m_X3 = p3.x();
            m_set.m_Y3 = p3.y();
            // Curve 32484 is the short pseudo-null: it would not count as assigned.
            m_set.SetFieldDirty(nullptr);
            m_set.Update();
        }
        m_set.CommitTrans();
    } catch (const CDBException& e) {
        undo();
        AfxMessageBox(e.m_strDescription, MB_OK | MB_ICONSTOP);
        return false;
    } catch (const std::bad_alloc&) {
        // Left open, the transaction would keep the dictionary locked for every other writer
        // and refuse each later save; from a window's close this would end the program.
        undo();
        AfxMessageBox(QStringLiteral("No hay memoria suficiente para guardar la figura."), MB_OK | MB_ICONSTOP);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CBezierDoc::OnCloseDocument()
{
    if (m_set.IsOpen())
        m_set.Close();
    CDocument::OnCloseDocument();
}

bool CBezierDoc::SaveModified()
{
    if (!m_bChanged)
        return true;
    const int answer = AfxMessageBox(QStringLiteral("¿Guardar cambios a %1?").arg(GetTitle()),
                                     MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDNO)
        return true;
    return OnSaveDocument(QString());
}
