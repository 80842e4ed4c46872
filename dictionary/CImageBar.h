#pragma once
// The dictionary panel of the main window: the tree of groups and images and its three
// buttons. Its buttons and its tree's key-down notification go to the main frame; the bar
// itself only keeps the tree, the marks and the two recordsets.
//
// Tree items: groups are root items, images their children. Each item carries the row's key
// (GetItemData) and an icon index (GetItemImage) that also tells whether an image is marked.

#include "dictionary/CGroupSet.h"
#include "dictionary/CImageSet.h"
#include "platform/core/WindowHandle.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

class CLabelEditDelegate;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

class CImageBar : public QWidget {
    Q_OBJECT
public:
    enum { ICON_GROUP = 0, ICON_IMAGE = 1, ICON_GROUP_MARKED = 2, ICON_IMAGE_MARKED = 3 };

    explicit CImageBar(QWidget* parent = nullptr);
    ~CImageBar() override;

    // Fills the tree from the dictionary. A failure to open the database is shown and leaves
    // the tree empty (true); a failure while reading rows answers false.
    bool FillTree();

    QTreeWidget* GetTree() const { return m_tree; }
    // The tree's selected item, or null.
    QTreeWidgetItem* GetSelectedItem() const;

    // parent null: a root item. The item goes at the end of the parent's children.
    QTreeWidgetItem* InsertItem(const QString& text, int data, int image, int selectedImage,
                                QTreeWidgetItem* parent);
    void EditLabel(QTreeWidgetItem* item);
    // A label still open for editing is written (or refused) now.
    void EndOpenLabelEdit();
    void ToggleMark(QTreeWidgetItem* item);
    QTreeWidgetItem* GetFirstMarkedImage() const;
    QTreeWidgetItem* GetNextMarkedImage(QTreeWidgetItem* item) const;
    QString GetItemName(QTreeWidgetItem* item) const;
    // The marked images' names in tree order, as the recognise command collects them.
    QStringList GetMarkedNames() const;

    // Dictionary editing. Database failures are shown with the engine's description and
    // leave the tree and the dictionary as they were.
    // Adds a group "Grupo" at the end of the tree and opens its label for editing.
    bool NewGroup();
    // Adds an image "Figura" at the end of the selected group (or the selected image's group).
    QTreeWidgetItem* AddImage();
    // Deletes the selected empty group or image, after asking; non-zero when it was deleted.
    int DeleteSelected();
    // Writes a finished label (pszText null: cancelled) to the tree and the dictionary.
    QTreeWidgetItem* EndLabelEdit(QTreeWidgetItem* item, const QString* pszText, LRESULT* pResult);

    static int GetItemData(const QTreeWidgetItem* item);
    static int GetItemImage(const QTreeWidgetItem* item);
    // Sets the normal and the selected icon together.
    void SetItemImage(QTreeWidgetItem* item, int image);

    CGroupSet m_groupSet;
    CImageSet m_imageSet;
    QList<QIcon> m_imageList;
    QPixmap m_bmpNewGroup;
    QPixmap m_bmpAddImage;
    QPixmap m_bmpDelete;

    QSize sizeHint() const override;

signals:
    // A button was pressed: 32771 (new group), 1010 (add image), 32773 (delete).
    void commandTriggered(unsigned id);
    // A key went down in the tree (nKey: a Qt::Key; Qt::Key_Space is the space bar;
    // Qt::Key_unknown for text a dead key or an input method hands the tree). A
    // receiver that sets *pResult to 1 keeps typed characters from moving the selection.
    // With no receiver connected the bar marks on the space bar itself.
    void treeKeyDown(int nKey, LRESULT* pResult);
    // A label editing in the tree ended: pszText is the new text, null when it was cancelled.
    // With no receiver connected the bar writes the label itself (EndLabelEdit).
    void treeEndLabelEdit(QTreeWidgetItem* item, const QString* pszText, LRESULT* pResult);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_tree = nullptr;
    QToolButton* m_btnNewGroup = nullptr;
    QToolButton* m_btnAddImage = nullptr;
    QToolButton* m_btnDelete = nullptr;
    CLabelEditDelegate* m_labelDelegate = nullptr;

    // The first marked image from group g, child i on, in tree order; remembers where it is.
    QTreeWidgetItem* FindMarkedFrom(int g, int i) const;
    // Where the last marked image handed out was, checked before it is used.
    mutable int m_nMarkGroup = -1;
    mutable int m_nMarkChild = -1;
};
