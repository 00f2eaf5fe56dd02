#pragma once

#include <QString>

// Modules done since the start or the last reset, passed and failed.
class JobTally
{
public:
    void add(bool passed)
    {
        ++m_done;
        if (passed)
            ++m_passed;
    }
    void reset() { m_done = m_passed = 0; }
    int done() const { return m_done; }
    int passed() const { return m_passed; }
    int failed() const { return m_done - m_passed; }
    // "hotovo 7 (6 v pořádku, 1 chyba)".
    QString text() const;

private:
    int m_done = 0;
    int m_passed = 0;
};
