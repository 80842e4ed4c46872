/*
 * Reports a label editing once through the callback: setModelData hands on the text and records
 * the editor, and destroyEditor reports a cancel only for an editor not recorded.
 */
#include "dictionary/CLabelEditDelegate.h"

#include <QLineEdit>

CLabelEditDelegate::CLabelEditDelegate(Callback callback, QObject* parent)
    : QStyledItemDelegate(parent), m_callback(std::move(callback))
{
}

void CLabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // Enter and a focus change may both commit one editing: it ends once.
    if (m_finished.contains(editor))
        return;
    m_finished.insert(editor);
    const auto* line = qobject_cast<QLineEdit*>(editor);
    const QString text = line ? line->text() : QString();
    if (m_callback)
        m_callback(index, &text);
}

void CLabelEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Dropping the entry also keeps a later editor at the same address from passing as finished.
    const bool finished = m_finished.remove(editor);
    if (!finished && m_callback)
        m_callback(index, nullptr);
    QStyledItemDelegate::destroyEditor(editor, index);
}
