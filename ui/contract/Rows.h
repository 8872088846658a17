#pragma once
// The row records of AppWindow's list models.
#include <QHash>
#include <QString>
#include <QVariant>

namespace vn {

struct ListenerCandidateRow {
    QString name;
    QString path;
    int pid = 0;
    bool selected = false;

    enum Role { Name = Qt::UserRole + 1, Path, Pid, Selected };
    static QHash<int, QByteArray> roles() {
        return {{Name, "name"}, {Path, "path"}, {Pid, "pid"}, {Selected, "selected"}};
    }
    QVariant value(int role) const {
        switch (role) {
        case Name: return name;
        case Path: return path;
        case Pid: return pid;
        case Selected: return selected;
        default: return {};
        }
    }
    bool operator==(const ListenerCandidateRow&) const = default;
};

struct SequenceStepRow {
    QString keyLabel;
    int action = 0;
    int parameter = 0;
    bool sent = false;

    enum Role { KeyLabel = Qt::UserRole + 1, Action, Parameter, Sent };
    static QHash<int, QByteArray> roles() {
        return {{KeyLabel, "keyLabel"}, {Action, "action"}, {Parameter, "parameter"}, {Sent, "sent"}};
    }
    QVariant value(int role) const {
        switch (role) {
        case KeyLabel: return keyLabel;
        case Action: return action;
        case Parameter: return parameter;
        case Sent: return sent;
        default: return {};
        }
    }
    bool operator==(const SequenceStepRow&) const = default;
};

struct SentEventItem {
    QString eventKind;
    QString key;
    QString time;
    bool eventFlag = false;

    enum Role { EventKind = Qt::UserRole + 1, Key, Time, EventFlag };
    static QHash<int, QByteArray> roles() {
        return {{EventKind, "eventKind"}, {Key, "key"}, {Time, "time"}, {EventFlag, "eventFlag"}};
    }
    QVariant value(int role) const {
        switch (role) {
        case EventKind: return eventKind;
        case Key: return key;
        case Time: return time;
        case EventFlag: return eventFlag;
        default: return {};
        }
    }
    bool operator==(const SentEventItem&) const = default;
};

struct ResponseItem {
    QString app;
    QString bitness;
    QString binding;
    QString input;
    QString responseKind;
    QString path;
    QString time;
    QString detail;
    int pid = 0;
    int tid = 0;
    bool linked = false;

    enum Role { App = Qt::UserRole + 1, Bitness, Binding, Input, ResponseKind, Path, Time, Detail, Pid, Tid, Linked };
    static QHash<int, QByteArray> roles() {
        return {{App, "app"},
                {Bitness, "bitness"},
                {Binding, "binding"},
                {Input, "input"},
                {ResponseKind, "responseKind"},
                {Path, "path"},
                {Time, "time"},
                {Detail, "detail"},
                {Pid, "pid"},
                {Tid, "tid"},
                {Linked, "linked"}};
    }
    QVariant value(int role) const {
        switch (role) {
        case App: return app;
        case Bitness: return bitness;
        case Binding: return binding;
        case Input: return input;
        case ResponseKind: return responseKind;
        case Path: return path;
        case Time: return time;
        case Detail: return detail;
        case Pid: return pid;
        case Tid: return tid;
        case Linked: return linked;
        default: return {};
        }
    }
    bool operator==(const ResponseItem&) const = default;
};

}  // namespace vn
