#pragma once

// The phone screen of the second factor: a user without a phone number gives one before SMS
// codes can be sent; once the server has it, the sign-in decision runs again.

#include "modules/two_fa/two_fa_flow.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace tarvik {

class BaseInput;
class CancelButton;
class Progress;
class TwoFaBloc;
class ValidateButton;

// The prompt and the phone field.
class TwoFaPhoneBody final : public QWidget
{
    Q_OBJECT
public:
    TwoFaPhoneBody(TwoFaBloc &twoFa, const QString &phone, QWidget *parent = nullptr);

    BaseInput *field() const { return m_field; }

private:
    BaseInput *m_field;
};

// "ANNULER" and "VALIDER" at the end of the row; "VALIDER" only with a whole number.
class TwoFaPhoneFooter final : public QWidget
{
    Q_OBJECT
public:
    TwoFaPhoneFooter(const TwoFaServices &services, const QString &phone,
                     QWidget *parent = nullptr);

    void apply(const QString &phone);
    CancelButton *cancelButton() const { return m_cancel; }
    ValidateButton *validateButton() const { return m_validate; }

private:
    CancelButton *m_cancel;
    ValidateButton *m_validate;
};

class TwoFaPhoneView final : public QWidget
{
    Q_OBJECT
public:
    TwoFaPhoneView(const TwoFaServices &services, TwoFaArguments arguments,
                   QWidget *parent = nullptr);

    TwoFaPhoneBody *body() const { return m_body; }
    TwoFaPhoneFooter *footer() const { return m_footer; }
    Progress *progress() const { return m_progress; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitContent();

    TwoFaServices m_services;
    TwoFaArguments m_arguments;
    QScrollArea *m_scroll;
    QWidget *m_content;
    TwoFaPhoneBody *m_body;
    TwoFaPhoneFooter *m_footer;
    Progress *m_progress;
};

} // namespace tarvik
