#pragma once
// Item delegate of the image bar's tree that turns the end of a label editing into one
// notification: the new text when the editing was finished, none when it was cancelled. It
// never writes the text itself: the receiver decides what the item shows.

#include <QSet>
#include <QStyledItemDelegate>
#include <functional>

class CLabelEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Callback = std::function<void(const QModelIndex& index, const QString* pszText)>;
    CLabelEditDelegate(Callback callback, QObject* parent);

    // No more notices (the tree's owner is going away).
    void Detach() { m_callback = nullptr; }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    Callback m_callback;
    // Editors whose text was handed on: their closing is no cancel.
    mutable QSet<const QWidget*> m_finished;
};
