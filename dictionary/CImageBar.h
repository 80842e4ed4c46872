#pragma once
// The dictionary panel of the main window: the tree of groups and images and its three
// buttons. It has no command handling of its own: its buttons and its tree's notifications go
// to the main frame.

#include <QWidget>

class QTreeWidget;
class QToolButton;

class CImageBar : public QWidget {
    Q_OBJECT
public:
    explicit CImageBar(QWidget* parent = nullptr);
    ~CImageBar() override;

    // Fills the tree from the dictionary. A failure to open the database is reported and
    // leaves the tree empty (true); a failure while reading rows answers false.
    bool FillTree();

    QTreeWidget* GetTree() const { return m_tree; }

signals:
    // A button was pressed: 32771 (new group), 1010 (add image), 32773 (delete).
    void commandTriggered(unsigned id);

private:
    QTreeWidget* m_tree = nullptr;
    QToolButton* m_btnNewGroup = nullptr;
    QToolButton* m_btnAddImage = nullptr;
    QToolButton* m_btnDelete = nullptr;
};
