#pragma once

#include <QString>
#include <exception>

// An error that ends the running command and reaches the general error box,
// after which the program goes on.
class PlatformError : public std::exception
{
public:
    explicit PlatformError(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return "PlatformError"; }

private:
    QString m_message;
};
