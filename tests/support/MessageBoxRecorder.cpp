/*
 * Records each message box request before answering it, first from the scripted answers, then by
 * button type. The presenter captures this object, so the destructor puts the previous one back.
 */
#include "support/MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    m_previous = SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
        m_messages.append(request);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        switch (request.type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
        }
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxPresenter(m_previous); }

QStringList MessageBoxRecorder::Texts() const
{
    QStringList texts;
    for (const auto& m : m_messages)
        texts << m.text;
    return texts;
}
