#pragma once

#include "IniLine.h"

#include <QString>
#include <QtGlobal>

// Builds an IniLine from its units, one at a time, so that a line of any length
// is judged whole without being held.
class IniLineParser
{
public:
    explicit IniLineParser(qsizetype nameLimit) : m_key(nameLimit), m_section(nameLimit) {}

    void add(char16_t c)
    {
        const qint64 i = m_length++;
        const bool blank = IniLine::isBlank(c);
        if (!blank) {
            m_lastNonBlank = i;
            m_lastNonBlankUnit = c;
        }
        if (!m_started) {
            if (blank)
                return;
            m_started = true;
            m_comment = c == u';';
            m_bracket = c == u'[';
            if (m_bracket) {
                m_key.add(c);
                return;
            }
        }
        if (m_comment)
            return;
        if (m_bracket) {
            if (c == u']') {
                m_closed = true;
                m_sectionName = m_section.text();
                m_sectionTooLong = m_section.tooLong();
            }
            m_section.add(c);
        }
        switch (m_phase) {
        case Name:
            if (c == u'=')
                m_phase = Lead;
            else
                m_key.add(c);
            break;
        case Lead:
            if (blank)
                break;
            m_valueStart = i;
            m_phase = Value;
            [[fallthrough]];
        case Value:
            if (m_cut)
                break;
            // The value is a C string to the profile functions: a NUL ends it.
            if (c == 0) {
                m_cut = true;
                m_cutEnd = i;
                break;
            }
            if (m_value.size() < IniLine::ValueHeadLimit)
                m_value.append(QChar(c));
            m_valueLastBeforeCut = c;
            break;
        }
    }

    // A run of units without a line end. Once the rest of a line can only
    // move its last non-blank unit (a comment, a value already cut or held
    // as far as it counts, a name too long to match before its "="), the run
    // is skipped over rather than taken unit by unit.
    template<typename Unit>
    void addSpan(const Unit *units, qsizetype count)
    {
        qsizetype i = 0;
        while (i < count) {
            if (m_comment) {
                m_length += count - i;
                return;
            }
            const bool nameRun = m_phase == Name && m_key.tooLong();
            const bool valueRun = m_phase == Value && (m_cut || m_value.size() >= IniLine::ValueHeadLimit);
            if (!m_bracket && (nameRun || valueRun)) {
                // Up to the next unit that matters: the "=" after a name, the
                // NUL that cuts a value.
                qsizetype end = count;
                if (nameRun || !m_cut) {
                    const char16_t stop = nameRun ? u'=' : 0;
                    end = i;
                    while (end < count && units[end] != stop)
                        ++end;
                    if (!nameRun && end > i)
                        m_valueLastBeforeCut = units[end - 1];
                }
                skip(units + i, end - i);
                i = end;
                if (i == count)
                    return;
            }
            add(units[i++]);
        }
    }

    void finish(IniLine &line)
    {
        line.length = m_length;
        if (!m_started)
            return;
        if (m_comment) {
            line.kind = IniLine::Comment;
            return;
        }
        if (m_bracket && m_closed) {
            line.kind = IniLine::Section;
            line.name = m_sectionName;
            line.nameTooLong = m_sectionTooLong;
            return;
        }
        line.kind = IniLine::Key;
        line.name = m_key.text();
        line.nameTooLong = m_key.tooLong();
        line.hasEquals = m_phase != Name;
        const qint64 trimmedEnd = m_lastNonBlank + 1;
        if (m_phase != Value) {
            line.valueStart = line.valueEnd = trimmedEnd;
            return;
        }
        line.valueStart = m_valueStart;
        line.valueEnd = trimmedEnd;
        line.valueLength = (m_cut ? m_cutEnd : trimmedEnd) - m_valueStart;
        line.value = m_value.left(line.valueLength);
        if (line.valueLength > 0)
            line.valueLast = m_cut ? m_valueLastBeforeCut : m_lastNonBlankUnit;
    }

private:
    // A name taken unit by unit, blanks around it left out. One longer than any
    // name looked for can match none, so it is given up rather than kept: a line
    // of any length costs no more memory than the longest name looked for.
    class NameBuilder
    {
    public:
        explicit NameBuilder(qsizetype limit) : m_limit(limit) {}

        void add(char16_t c)
        {
            if (m_tooLong)
                return;
            if (IniLine::isBlank(c)) {
                if (!m_text.isEmpty() && m_blanks.size() <= m_limit)
                    m_blanks.append(QChar(c));
                return;
            }
            if (m_text.size() + m_blanks.size() >= m_limit) {
                m_tooLong = true;
                m_text.clear();
                return;
            }
            m_text += m_blanks;
            m_blanks.clear();
            m_text.append(QChar(c));
        }

        const QString &text() const { return m_text; }
        bool tooLong() const { return m_tooLong; }

    private:
        qsizetype m_limit;
        QString m_text;
        QString m_blanks;
        bool m_tooLong = false;
    };

    enum Phase { Name, Lead, Value };

    template<typename Unit>
    void skip(const Unit *units, qsizetype count)
    {
        for (qsizetype j = count - 1; j >= 0; --j) {
            if (!IniLine::isBlank(units[j])) {
                m_lastNonBlank = m_length + j;
                m_lastNonBlankUnit = units[j];
                break;
            }
        }
        m_length += count;
    }

    qint64 m_length = 0;
    qint64 m_lastNonBlank = -1;
    char16_t m_lastNonBlankUnit = 0;
    bool m_started = false;
    bool m_comment = false;
    bool m_bracket = false;

    NameBuilder m_key;
    Phase m_phase = Name;
    qint64 m_valueStart = 0;
    QString m_value;
    bool m_cut = false;
    qint64 m_cutEnd = 0;
    char16_t m_valueLastBeforeCut = 0;

    NameBuilder m_section;
    bool m_closed = false;
    QString m_sectionName;
    bool m_sectionTooLong = false;
};
