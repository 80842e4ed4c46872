#pragma once
// Command tables. Views, documents, frames and the application each keep a table of command
// handlers and of enabling handlers, by command number; the main frame routes each command
// and each enabling question along the chain of targets.

#include <QString>
#include <functional>
#include <map>

// The state an enabling handler sets for one command. An action that nobody handles stays
// disabled; one with a command handler and no enabling handler is enabled.
class CCmdUI {
public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}

    void Enable(bool bOn = true) { m_bEnabled = bOn; m_bEnableSet = true; }
    // 0 unchecked, 1 checked (2, indeterminate, reads as checked).
    void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }
    void SetText(const QString& text) { m_strText = text; m_bTextSet = true; }

    unsigned m_nID;
    bool m_bEnabled = true;
    bool m_bEnableSet = false;
    int m_nCheck = 0;
    QString m_strText;
    bool m_bTextSet = false;
};

class CCmdTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI*)>;

    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Registering again for the same number replaces the earlier handler, so a derived class
    // overrides what its base registered.
    void OnCommand(unsigned id, Handler handler) { m_commands[id] = std::move(handler); }
    void OnUpdateCommand(unsigned id, UpdateHandler handler) { m_updates[id] = std::move(handler); }
    void RemoveCommand(unsigned id) { m_commands.erase(id); m_updates.erase(id); }

    bool HasCommandHandler(unsigned id) const { return m_commands.count(id) != 0; }
    bool HasUpdateHandler(unsigned id) const { return m_updates.count(id) != 0; }

    // Runs the handler when this table has one; true when it did.
    virtual bool ExecuteCommand(unsigned id);
    // Runs the enabling handler when this table has one; true when it did.
    virtual bool UpdateCommand(CCmdUI* pCmdUI);

private:
    std::map<unsigned, Handler> m_commands;
    std::map<unsigned, UpdateHandler> m_updates;
};
