#include "dictionary/CImageBar.h"

#include "dictionary/CLabelEditDelegate.h"

#include "platform/core/AppPaths.h"
#include "platform/core/MessageBox.h"
#include "resources/Pictures.h"
#include "resources/resource.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// A table made by another tool may lack the automatic key: the new row would have none, and
// no later change through the tree could find it.
QString Unnumbered(const QString& column, const QString& table)
{
    return QStringLiteral("El diccionario %1 no numera las filas nuevas: la columna %2 de la tabla %3 no es un "
                          "contador automático.")
        .arg(QDir::toNativeSeparators(QFileInfo(AfxGetDictionaryPath()).absoluteFilePath()), column, table);
}

// Why a row shown in the tree could not be told apart from another: without a key (0 stands in
// for it) or with the key of a row already shown.
QString KeyRefusal(const QString& table, const QString& column, QString name, const int* sharedKey)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(AfxGetDictionaryPath()).absoluteFilePath());
    // Enough of it to find the row; the message has to fit on the screen.
    if (name.size() > 60)
        name = name.left(60) + QChar(0x2026);
    if (sharedKey)
        return QStringLiteral("El diccionario %1 tiene en la tabla %2 más de una fila con el valor %3 en la columna "
                              "%4, que identifica cada fila (nombre: \"%5\").")
            .arg(file, table, QString::number(*sharedKey), column, name);
    return QStringLiteral("El diccionario %1 tiene en la tabla %2 una fila sin valor en la columna %3, que la "
                          "identifica (nombre: \"%4\").")
        .arg(file, table, column, name);
}

// Opens a set only to append to it. The rows its query reads are never used, and the filter
// left by the last operation may be none at all: the whole table would be read again for every
// new row. The filter in place is kept for whatever comes next.
void OpenForAppend(CRecordset& set)
{
    const QString filter = set.m_strFilter;
    const QVariantList params = set.m_filterParams;
    set.m_strFilter = QStringLiteral("0");
    set.m_filterParams.clear();
    try {
        set.Open();
    } catch (...) {
        set.m_strFilter = filter;
        set.m_filterParams = params;
        throw;
    }
    set.m_strFilter = filter;
    set.m_filterParams = params;
}

// After a failure: the failure is what the user is told, not a rollback's own trouble.
void RollbackQuietly(CRecordset& set)
{
    try {
        set.Rollback();
    } catch (const CDBException&) {
    }
}

// Runs `change` on `set` in one transaction. A failure closes the set, undoes what was done
// and is shown to the user; the answer is whether the change went through.
template <typename Change>
bool InOneTransaction(CRecordset& set, Change change)
{
    bool begun = false;
    try {
        set.BeginTrans();
        begun = true;
        change();
        set.CommitTrans();
        return true;
    } catch (const CDBException& e) {
        if (set.IsOpen())
            set.Close();
        if (begun)
            RollbackQuietly(set);
        AfxMessageBox(e.m_strDescription, MB_OK);
        return false;
    }
}
} // namespace

CImageBar::CImageBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imagebar%1").arg(IDD_IMAGEBAR));
    m_bmpNewGroup = AfxLoadBitmap(IDB_NEWGROUP);
    m_bmpAddImage = AfxLoadBitmap(IDB_ADDIMAGE);
    m_bmpDelete = AfxLoadBitmap(IDB_DELETEITEM);

    // The tree starts 20 pixels down, 3 in from either side and from the bottom, and takes
    // the rest of the bar's height; the buttons sit in the strip above it, at the right.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 1, 3, 3);
    layout->setSpacing(1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    buttons->addStretch();
    auto makeButton = [this, buttons](const QString& text, const QPixmap& picture, unsigned bitmap, unsigned id) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        b->setText(text);
        // Drawn again for dense screens: the plain picture enlarged comes out blurred.
        QIcon icon(picture);
        icon.addPixmap(AfxLoadBitmap(bitmap, 2.0));
        b->setIcon(icon);
        b->setIconSize(picture.size());
        b->setFixedSize(picture.width() + 4, 18);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        buttons->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, id] { emit commandTriggered(id); });
        return b;
    };
    m_btnNewGroup = makeButton(QStringLiteral("ng"), m_bmpNewGroup, IDB_NEWGROUP, ID_NEW_GROUP);
    m_btnAddImage = makeButton(QStringLiteral("+"), m_bmpAddImage, IDB_ADDIMAGE, ID_ADD_IMAGE);
    m_btnDelete = makeButton(QStringLiteral("--"), m_bmpDelete, IDB_DELETEITEM, ID_DELETE_ITEM);
    layout->addLayout(buttons);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree%1").arg(IDC_TREE));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(false); // no lines or buttons at the root: groups open by double click
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setFrameShape(QFrame::StyledPanel);
    m_tree->setFrameShadow(QFrame::Sunken);
    m_tree->setUniformRowHeights(true);
    // The selection stays as visible as with focus.
    QPalette pal = m_tree->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    m_tree->setPalette(pal);
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    m_labelDelegate = new CLabelEditDelegate(
        [this](const QModelIndex& index, const QString* pszText) {
            QTreeWidgetItem* item = m_tree->itemFromIndex(index);
            if (!item)
                return;
            LRESULT result = 0;
            if (isSignalConnected(QMetaMethod::fromSignal(&CImageBar::treeEndLabelEdit)))
                emit treeEndLabelEdit(item, pszText, &result);
            else
                EndLabelEdit(item, pszText, &result);
        },
        this);
    m_tree->setItemDelegate(m_labelDelegate);
    layout->addWidget(m_tree, 1);

    setTabOrder(m_btnAddImage, m_btnDelete);
    setTabOrder(m_btnDelete, m_tree);
    setTabOrder(m_tree, m_btnNewGroup);
}

CImageBar::~CImageBar() { m_labelDelegate->Detach(); }

QSize CImageBar::sizeHint() const
{
    // 87 x 312 dialog units of the font the bar is drawn in: a horizontal unit is a quarter of
    // the average letter width, a vertical one an eighth of the height. Fixed pixels from an
    // 8-point font cut the title and the names in any bigger one.
    const QFontMetrics fm(font());
    const int cx = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int cy = fm.height();
    return {(87 * cx + 2) / 4, (312 * cy + 4) / 8};
}

bool CImageBar::FillTree()
{
    m_imageList.clear();
    for (unsigned id : {IDI_GROUP, IDI_IMAGE, IDI_GROUP_MARKED, IDI_IMAGE_MARKED})
        m_imageList.append(AfxLoadIcon(id));
    m_tree->setIconSize(QSize(16, 16));

    m_imageSet.m_strSort = QStringLiteral("nro_grupo");
    try {
        m_groupSet.Open();
        m_imageSet.Open();
    } catch (const CDBException& e) {
        AfxMessageBox(e.m_strDescription, MB_OK);
        // A set left open would be reused half-read by the next operation.
        m_groupSet.Close();
        m_imageSet.Close();
        return true;
    }

    // Items are built apart and handed to the tree at once: one model reset instead of one
    // per row keeps large dictionaries quick.
    QList<QTreeWidgetItem*> groups;
    bool ok = true;
    // A row without its key, or with another's, cannot be told apart from that other: renaming or
    // deleting its item, or saving its figure, would reach the other row, or say done and reach none.
    QString refusal;
    QSet<qint32> groupKeys;
    QSet<qint32> imageKeys;
    try {
        while (!m_groupSet.IsEOF() && refusal.isEmpty()) {
            if (m_groupSet.IsFieldNull(&m_groupSet.m_nro_grupo))
                refusal = KeyRefusal(QStringLiteral("Grupo"), QStringLiteral("nro_grupo"), m_groupSet.m_nombre, nullptr);
            else if (groupKeys.contains(m_groupSet.m_nro_grupo))
                refusal = KeyRefusal(QStringLiteral("Grupo"), QStringLiteral("nro_grupo"), m_groupSet.m_nombre,
                                     &m_groupSet.m_nro_grupo);
            groupKeys.insert(m_groupSet.m_nro_grupo);
            auto* group = new QTreeWidgetItem;
            group->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
            group->setText(0, m_groupSet.m_nombre);
            group->setData(0, kDataRole, m_groupSet.m_nro_grupo);
            group->setData(0, kImageRole, int(ICON_GROUP));
            group->setIcon(0, m_imageList[ICON_GROUP]);
            QList<QTreeWidgetItem*> children;
            while (!m_imageSet.IsEOF() && m_imageSet.m_nro_grupo == m_groupSet.m_nro_grupo) {
                if (refusal.isEmpty() && m_imageSet.IsFieldNull(&m_imageSet.m_nro_imagen))
                    refusal = KeyRefusal(QStringLiteral("Imagen"), QStringLiteral("nro_imagen"), m_imageSet.m_nombre,
                                         nullptr);
                else if (refusal.isEmpty() && imageKeys.contains(m_imageSet.m_nro_imagen))
                    refusal = KeyRefusal(QStringLiteral("Imagen"), QStringLiteral("nro_imagen"), m_imageSet.m_nombre,
                                         &m_imageSet.m_nro_imagen);
                imageKeys.insert(m_imageSet.m_nro_imagen);
                auto* image = new QTreeWidgetItem;
                image->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
                image->setText(0, m_imageSet.m_nombre);
                image->setData(0, kDataRole, m_imageSet.m_nro_imagen);
                image->setData(0, kImageRole, int(ICON_IMAGE));
                image->setIcon(0, m_imageList[ICON_IMAGE]);
                children.append(image);
                m_imageSet.MoveNext();
            }
            group->addChildren(children);
            groups.append(group);
            m_groupSet.MoveNext();
        }
    } catch (const CDBException&) {
        ok = false;
    }
    if (!refusal.isEmpty()) {
        qDeleteAll(groups);
        groups.clear();
        m_groupSet.Close();
        m_imageSet.Close();
        AfxMessageBox(refusal, MB_OK);
        return true;
    }
    m_tree->addTopLevelItems(groups);
    // The groups alone: the tree's expanding of every row keeps a persistent index for each
    // image, and the model walks them all whenever a row is added or removed.
    for (QTreeWidgetItem* group : groups)
        group->setExpanded(true);
    m_groupSet.Close();
    m_imageSet.Close();
    return ok;
}

QTreeWidgetItem* CImageBar::InsertItem(const QString& text, int data, int image, int selectedImage,
                                       QTreeWidgetItem* parent)
{
    Q_UNUSED(selectedImage); // a tree item shows one icon, selected or not
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    item->setText(0, text);
    item->setData(0, kDataRole, data);
    SetItemImage(item, image);
    if (parent && parent->isExpanded()) {
        // A row added under an open group makes the tree lay out every item it shows again
        // (a tenth of a second at a hundred thousand); under a closed one it does not, and
        // opening the group again only puts its own rows in.
        QScrollBar* bar = m_tree->verticalScrollBar();
        const int scrolled = bar->value();
        parent->setExpanded(false);
        parent->addChild(item);
        parent->setExpanded(true);
        bar->setValue(scrolled);
    } else if (parent) {
        parent->addChild(item);
    } else {
        m_tree->addTopLevelItem(item);
    }
    return item;
}

void CImageBar::EditLabel(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    m_tree->editItem(item, 0);
}

void CImageBar::EndOpenLabelEdit()
{
    // Written as the editor's losing the focus would write it.
    if (QWidget* editor = m_tree->indexWidget(m_tree->currentIndex())) {
        emit m_labelDelegate->commitData(editor);
        emit m_labelDelegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QTreeWidgetItem* CImageBar::GetSelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

int CImageBar::GetItemData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kDataRole).toInt() : 0;
}

int CImageBar::GetItemImage(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kImageRole).toInt() : 0;
}

void CImageBar::SetItemImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kImageRole, image);
    if (image >= 0 && image < m_imageList.size())
        item->setIcon(0, m_imageList[image]);
    else
        item->setIcon(0, QIcon());
}

void CImageBar::ToggleMark(QTreeWidgetItem* item)
{
    if (!item)
        return;
    QTreeWidgetItem* parent = item->parent();
    if (!parent) {
        const bool mark = GetItemImage(item) == ICON_GROUP;
        for (int i = 0; i < item->childCount(); ++i)
            SetItemImage(item->child(i), mark ? ICON_IMAGE_MARKED : ICON_IMAGE);
        SetItemImage(item, mark ? ICON_GROUP_MARKED : ICON_GROUP);
        return;
    }
    if (GetItemImage(item) == ICON_IMAGE) {
        SetItemImage(item, ICON_IMAGE_MARKED);
        for (int i = 0; i < parent->childCount(); ++i)
            if (GetItemImage(parent->child(i)) == ICON_IMAGE)
                return;
        SetItemImage(parent, ICON_GROUP_MARKED);
    } else {
        SetItemImage(item, ICON_IMAGE);
        if (GetItemImage(parent) == ICON_GROUP_MARKED)
            SetItemImage(parent, ICON_GROUP);
    }
}

QTreeWidgetItem* CImageBar::GetFirstMarkedImage() const
{
    return FindMarkedFrom(0, 0);
}

QTreeWidgetItem* CImageBar::GetNextMarkedImage(QTreeWidgetItem* item) const
{
    QTreeWidgetItem* group = item ? item->parent() : nullptr;
    if (!group)
        return nullptr;
    // The walk of the marked images goes on from where the last one was found: searching the
    // item among its siblings and its group among the groups, for every image, grows with the
    // square of a long group or a long tree. Anything else is looked up.
    int g = m_nMarkGroup;
    int i = m_nMarkChild;
    if (g < 0 || g >= m_tree->topLevelItemCount() || m_tree->topLevelItem(g) != group || i < 0
        || i >= group->childCount() || group->child(i) != item) {
        i = group->indexOfChild(item);
        g = m_tree->indexOfTopLevelItem(group);
        // Only a root item is a group; the search of the following groups starts at the first.
        for (int k = i + 1; g < 0 && k < group->childCount(); ++k)
            if (GetItemImage(group->child(k)) == ICON_IMAGE_MARKED)
                return group->child(k);
        if (g < 0)
            return FindMarkedFrom(0, 0);
    }
    return FindMarkedFrom(g, i + 1);
}

QTreeWidgetItem* CImageBar::FindMarkedFrom(int g, int i) const
{
    for (; g < m_tree->topLevelItemCount(); ++g, i = 0) {
        QTreeWidgetItem* group = m_tree->topLevelItem(g);
        for (; i < group->childCount(); ++i)
            if (GetItemImage(group->child(i)) == ICON_IMAGE_MARKED) {
                m_nMarkGroup = g;
                m_nMarkChild = i;
                return group->child(i);
            }
    }
    return nullptr;
}

QString CImageBar::GetItemName(QTreeWidgetItem* item) const
{
    return item ? item->text(0) : QString();
}

QStringList CImageBar::GetMarkedNames() const
{
    QStringList names;
    for (QTreeWidgetItem* item = GetFirstMarkedImage(); item; item = GetNextMarkedImage(item))
        names << GetItemName(item);
    return names;
}

bool CImageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && !m_tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        // Qt's tree would clear the selection; a system tree keeps it, and the commands on
        // the selected group depend on it.
        m_tree->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (watched == m_tree && event->type() == QEvent::InputMethod
        && !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) {
        // A dead key or an input method hands the tree the typed text without a key press,
        // and the tree would search by it; the key that made it is told as an unknown one.
        LRESULT result = 1;
        if (isSignalConnected(QMetaMethod::fromSignal(&CImageBar::treeKeyDown)))
            emit treeKeyDown(Qt::Key_unknown, &result);
        return result != 0;
    }
    if (watched != m_tree || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    LRESULT result = 0;
    if (isSignalConnected(QMetaMethod::fromSignal(&CImageBar::treeKeyDown))) {
        emit treeKeyDown(key->key(), &result);
    } else {
        if (key->key() == Qt::Key_Space && GetSelectedItem())
            ToggleMark(GetSelectedItem());
        result = 1;
    }
    // A typed character would start the tree's search by name; navigation keys still work.
    if (result == 0 || key->text().isEmpty() || !key->text().front().isPrint())
        return false;
    // The keypad's +, - and * still fold and unfold the current group, as navigation keys.
    if (QTreeWidgetItem* item = m_tree->currentItem(); item && (key->modifiers() & Qt::KeypadModifier)) {
        switch (key->key()) {
        case Qt::Key_Plus: item->setExpanded(true); break;
        case Qt::Key_Minus: item->setExpanded(false); break;
        case Qt::Key_Asterisk: m_tree->expandRecursively(m_tree->currentIndex()); break;
        default: break;
        }
    }
    return true;
}

// ---- Dictionary editing ----

bool CImageBar::NewGroup()
{
    int key = 0;
    // A row whose key cannot be read back is not left in the store without a tree item.
    if (!InOneTransaction(m_groupSet, [&] {
            OpenForAppend(m_groupSet);
            m_groupSet.AddNew();
            m_groupSet.m_nombre = QStringLiteral("Grupo");
            m_groupSet.Update();
            // The appended row is the last one whatever filter the set still carries.
            m_groupSet.MoveLast();
            if (m_groupSet.IsFieldNull(&m_groupSet.m_nro_grupo))
                throw CDBException(Unnumbered(QStringLiteral("nro_grupo"), QStringLiteral("Grupo")));
            key = m_groupSet.m_nro_grupo;
            m_groupSet.Close();
        }))
        return false;
    QTreeWidgetItem* item = InsertItem(QStringLiteral("Grupo"), key, ICON_GROUP, ICON_GROUP, nullptr);
    EditLabel(item);
    return true;
}

QTreeWidgetItem* CImageBar::AddImage()
{
    QTreeWidgetItem* group = GetSelectedItem();
    if (!group) {
        AfxMessageBox(QStringLiteral("Debe seleccionar un grupo"), MB_OK);
        return nullptr;
    }
    if (group->parent())
        group = group->parent();
    int key = 0;
    // Another program may have deleted the group this tree still shows: an image stored under
    // no group would never be shown again. Looked at and added in one transaction, so that the
    // group cannot go in between.
    if (!InOneTransaction(m_imageSet, [&] {
            if (!m_imageSet.RowExists(QStringLiteral("[Grupo]"), QStringLiteral("nro_grupo = ?"), {GetItemData(group)}))
                throw CDBException(QStringLiteral("El grupo %1 ya no está en el diccionario.").arg(group->text(0)));
            OpenForAppend(m_imageSet);
            m_imageSet.AddNew();
            m_imageSet.m_nombre = QStringLiteral("Figura");
            m_imageSet.m_nro_grupo = GetItemData(group);
            m_imageSet.Update();
            m_imageSet.MoveLast();
            if (m_imageSet.IsFieldNull(&m_imageSet.m_nro_imagen))
                throw CDBException(Unnumbered(QStringLiteral("nro_imagen"), QStringLiteral("Imagen")));
            key = m_imageSet.m_nro_imagen;
            m_imageSet.Close();
        }))
        return nullptr;
    QTreeWidgetItem* item = InsertItem(QStringLiteral("Figura"), key, ICON_IMAGE, ICON_IMAGE, group);
    group->setExpanded(true);
    return item;
}

int CImageBar::DeleteSelected()
{
    // Neither the buttons nor the menu take the focus from a label being edited: it is written
    // now, so the question names what the tree shows and no renaming arrives for a row gone.
    EndOpenLabelEdit();
    QTreeWidgetItem* item = GetSelectedItem();
    if (!item) {
        AfxMessageBox(QStringLiteral("Debe seleccionar la figura o grupo a eliminar"), MB_OK);
        return 0;
    }
    if (item->childCount() > 0) {
        AfxMessageBox(QStringLiteral("El grupo debe estar vacio para ser eliminado"), MB_OK);
        return 0;
    }
    if (AfxMessageBox(QStringLiteral("¿Desea eliminar: %1?").arg(item->text(0)), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    CRecordset* set = nullptr;
    if (!item->parent()) {
        m_groupSet.m_strFilter = QStringLiteral("nro_grupo = ?");
        m_groupSet.m_filterParams = {GetItemData(item)};
        set = &m_groupSet;
    } else {
        m_imageSet.m_strFilter = QStringLiteral("nro_imagen = ?");
        m_imageSet.m_filterParams = {GetItemData(item)};
        set = &m_imageSet;
    }
    bool filledElsewhere = false;
    // Another program may have added images to the group this tree shows empty: they would be
    // left under no group. Looked at and deleted in one transaction.
    if (!InOneTransaction(*set, [&] {
            filledElsewhere = !item->parent()
                              && set->RowExists(QStringLiteral("[Imagen]"), QStringLiteral("nro_grupo = ?"), {GetItemData(item)});
            if (filledElsewhere)
                return;
            set->Open();
            // A row another program removed already is as good as deleted.
            if (!set->IsEOF())
                set->Delete();
            set->Close();
        }))
        return 0;
    if (filledElsewhere) {
        AfxMessageBox(QStringLiteral("El grupo debe estar vacio para ser eliminado"), MB_OK);
        return 0;
    }
    delete item;
    return 1;
}

QTreeWidgetItem* CImageBar::EndLabelEdit(QTreeWidgetItem* item, const QString* pszText, LRESULT* pResult)
{
    if (!pszText || !item) {
        *pResult = 1;
        return item;
    }
    const QString previous = item->text(0);
    item->setText(0, *pszText);
    CRecordset* set = nullptr;
    QString* name = nullptr;
    if (!item->parent()) {
        m_groupSet.m_strFilter = QStringLiteral("nro_grupo = ?");
        m_groupSet.m_filterParams = {GetItemData(item)};
        set = &m_groupSet;
        name = &m_groupSet.m_nombre;
    } else {
        m_imageSet.m_strFilter = QStringLiteral("nro_imagen = ?");
        m_imageSet.m_filterParams = {GetItemData(item)};
        set = &m_imageSet;
        name = &m_imageSet.m_nombre;
    }
    try {
        set->Open();
        // Another program may have deleted the row: say so, rather than that no row is current.
        if (set->IsEOF())
            throw CDBException((item->parent() ? QStringLiteral("La imagen %1 ya no está en el diccionario.")
                                               : QStringLiteral("El grupo %1 ya no está en el diccionario."))
                                   .arg(previous));
        set->Edit();
        *name = *pszText;
        set->Update();
        set->Close();
    } catch (const CDBException& e) {
        // The tree must keep showing what the dictionary holds.
        if (set->IsOpen()) {
            set->CancelUpdate();
            set->Close();
        }
        item->setText(0, previous);
        *pResult = 0;
        AfxMessageBox(e.m_strDescription, MB_OK | MB_ICONSTOP);
        return item;
    }
    *pResult = 1;
    return item;
}
