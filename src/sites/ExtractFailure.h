#pragma once

#include <QString>

#include <exception>
#include <string>

// The system's own failure: one message the user may see, nothing else.
class ExtractFailure : public std::exception
{
public:
    explicit ExtractFailure(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) { }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

    friend bool operator==(const ExtractFailure &a, const ExtractFailure &b) { return a.m_message == b.m_message; }

private:
    QString m_message;
    std::string m_utf8;
};
