#pragma once
// Replaces the message-box presenter for the lifetime of the object: every message is kept,
// and answered from a script (the default button's answer once the script runs out).

#include "platform/core/MessageBox.h"

#include <QList>
#include <QString>

class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Answers for the next messages, in order (IDYES, IDNO, IDCANCEL, IDOK).
    void Answer(std::initializer_list<int> answers) { m_answers.append(QList<int>(answers)); }

    const QList<MessageBoxRequest>& Messages() const { return m_messages; }
    int Count() const { return static_cast<int>(m_messages.size()); }
    QStringList Texts() const;
    const MessageBoxRequest& Last() const { return m_messages.back(); }
    void Clear() { m_messages.clear(); }

private:
    QList<MessageBoxRequest> m_messages;
    QList<int> m_answers;
    MessageBoxPresenter m_previous;
};
