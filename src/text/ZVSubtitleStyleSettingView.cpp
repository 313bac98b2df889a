#include "text/ZVSubtitleStyleSettingView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVButtonState.h"
#include "kit/ZVGraphicButton.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVFontTool.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

QPixmap shadowPicture(bool on) {
    QPixmap pm(QSize(15, 15) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(on ? QColor(0, 114, 255) : Qt::transparent);
    p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    if (on) {
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(5, 5, 5, 5));
    }
    return pm;
}

QLineEdit* makeNumberInput(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignCenter);
    e->setStyleSheet(QStringLiteral("background: black; color: white; border: 1px solid rgb(54,54,54);"));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), e));
    return e;
}

qint64 truncated(double v) {
    return std::isfinite(v) && std::fabs(v) < 9e18 ? static_cast<qint64>(v) : 0;
}

} // namespace

// ---- font row ---------------------------------------------------------------------------------

ZVSubTitleStyleFontView::ZVSubTitleStyleFontView(QWidget* parent) : QWidget(parent) {
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("fontComboBox"));
    reloadFonts();
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_ && delegate_) {
            delegate_->subTitleStyleFontView(this, selectedFontName(), fontSize_);
        }
    });
}

void ZVSubTitleStyleFontView::reloadFonts() {
    filling_ = true;
    const QString selected = selectedFontName();
    combo_->clear();
    const QString defaultName = ZVFontTool::getDefaultFontName();
    for (const QFont& f : ZVFontTool::sharedManager().fontArray()) {
        combo_->addItem(ZVFontTool::displayName(f), f.family());
    }
    if (combo_->findData(defaultName) < 0 && !defaultName.isEmpty()) {
        combo_->insertItem(0, defaultName, defaultName);
    }
    const int i = combo_->findData(selected);
    combo_->setCurrentIndex(std::max(0, i));
    filling_ = false;
}

void ZVSubTitleStyleFontView::setSelectedFontName(const QString& name) {
    filling_ = true;
    int i = combo_->findData(name);
    if (i < 0) {
        i = combo_->findData(ZVFontTool::resolveFamily(name));
    }
    if (i < 0 && !name.isEmpty()) {
        combo_->addItem(name, name);
        i = combo_->count() - 1;
    }
    combo_->setCurrentIndex(std::max(0, i));
    filling_ = false;
}

QString ZVSubTitleStyleFontView::selectedFontName() const {
    return combo_->currentData().toString();
}

void ZVSubTitleStyleFontView::resizeEvent(QResizeEvent*) {
    combo_->setGeometry(rect());
}

// ---- position row -----------------------------------------------------------------------------

ZVSubtitleStylePositionView::ZVSubtitleStylePositionView(QWidget* parent) : QWidget(parent) {
    xInput_ = makeNumberInput(this);
    xInput_->setObjectName(QStringLiteral("xInputView"));
    yInput_ = makeNumberInput(this);
    yInput_->setObjectName(QStringLiteral("yInputView"));
    reset_ = new QToolButton(this);
    reset_->setObjectName(QStringLiteral("positionReset"));
    reset_->setText(QStringLiteral("\u21ba"));
    reset_->setAutoRaise(true);
    auto commit = [this](QLineEdit* e, bool isX) {
        const qint64 v = e->text().toLongLong();
        if (isX) {
            setXValue(std::clamp(v, xMin_, std::max(xMin_, xMax_)));
        } else {
            setYValue(std::clamp(v, yMin_, std::max(yMin_, yMax_)));
        }
    };
    connect(xInput_, &QLineEdit::editingFinished, this, [this, commit] { commit(xInput_, true); });
    connect(yInput_, &QLineEdit::editingFinished, this, [this, commit] { commit(yInput_, false); });
    connect(reset_, &QToolButton::clicked, this, [this] {
        x_ = xDefault_;
        setYValue(yDefault_);
    });
}

void ZVSubtitleStylePositionView::setXRange(qint64 min, qint64 max) {
    xMin_ = min;
    xMax_ = max;
}

void ZVSubtitleStylePositionView::setYRange(qint64 min, qint64 max) {
    yMin_ = min;
    yMax_ = max;
}

void ZVSubtitleStylePositionView::show(qint64 x, qint64 y) {
    xInput_->setText(QString::number(x));
    yInput_->setText(QString::number(y));
    reset_->setVisible(!(x == xDefault_ && y == yDefault_));
    if (delegate_) {
        delegate_->subtitleStylePositionView(this, x, y);
    }
}

void ZVSubtitleStylePositionView::setXValue(qint64 x) {
    x_ = x;
    show(x_, y_);
}

void ZVSubtitleStylePositionView::setYValue(qint64 y) {
    y_ = y;
    show(x_, y_);
}

void ZVSubtitleStylePositionView::resizeEvent(QResizeEvent*) {
    const int w = (width() - 30) / 2;
    xInput_->setGeometry(0, 0, w, height());
    yInput_->setGeometry(w + 4, 0, w, height());
    reset_->setGeometry(width() - 24, 0, 24, height());
}

// ---- the settings column ----------------------------------------------------------------------

ZVSubtitleStyleSettingView::ZVSubtitleStyleSettingView(QWidget* parent) : QWidget(parent) {
    ZVFontTool::getFontNameArray();
    fontView_ = new ZVSubTitleStyleFontView(this);
    fontView_->setDelegate(this);
    colorView_ = new ZVSubtitleStyleColorView(this);
    colorView_->setObjectName(QStringLiteral("colorView"));
    colorView_->setTitleAlignment(Qt::AlignLeft);
    colorView_->setLabelWidth(35);
    colorView_->setSpacing(12);
    colorView_->setDelegate(this);
    sizeStepperView_ = new ZVSubtitleStyleStepperView(this);
    sizeStepperView_->setObjectName(QStringLiteral("sizeStepperView"));
    sizeStepperView_->setMinValue(0);
    sizeStepperView_->setMaxValue(150);
    sizeStepperView_->setLabelWidth(35);
    sizeStepperView_->setDelegate(this);
    typeView_ = new ZVSubtitleStyleMultipleChoiceView(this);
    typeView_->setDelegate(this);
    alignView_ = new ZVSubtitleStyleSingleChoiceView(this);
    alignView_->setType(0);
    alignView_->setDelegate(this);
    opacityView_ = new ZVEditSliderView(this);
    opacityView_->setObjectName(QStringLiteral("opacityView"));
    opacityView_->setMinValue(0);
    opacityView_->setMaxValue(100);
    opacityView_->setDefaultValue(100);
    opacityView_->setCurrentValue(100);
    opacityView_->setMDelegate(this);
    strokeStepperView_ = new ZVSubtitleStyleStepperView(this);
    strokeStepperView_->setObjectName(QStringLiteral("strokeStepperView"));
    strokeStepperView_->setTitleAlignment(Qt::AlignLeft);
    strokeStepperView_->setLabelWidth(60);
    strokeStepperView_->setSpacing(20);
    strokeStepperView_->setMinValue(0);
    strokeStepperView_->setMaxValue(150);
    strokeStepperView_->setDelegate(this);
    strokeColorView_ = new ZVSubtitleStyleColorView(this);
    strokeColorView_->setObjectName(QStringLiteral("strokeColorView"));
    strokeColorView_->setSpacing(12);
    strokeColorView_->setLabelWidth(35);
    strokeColorView_->setDelegate(this);
    shadowButton_ = new ZVGraphicButton(this);
    shadowButton_->setObjectName(QStringLiteral("shadowButton"));
    shadowButton_->setTitleFontSize(12);
    shadowButton_->setNormalColor(QColor(185, 185, 185));
    shadowButton_->setSelectedColor(QColor(185, 185, 185));
    shadowButton_->setNormalImage(shadowPicture(false));
    shadowButton_->setHoverImage(shadowPicture(false));
    shadowButton_->setHighlightImage(shadowPicture(false));
    shadowButton_->setSelectedImage(shadowPicture(true));
    shadowButton_->setGraphicAlignment(0);
    shadowButton_->setGraphicInterval(5);
    shadowButton_->setAction([this](ZVGraphicButton*) { shadowButtonAction(); });
    shadowColorView_ = new ZVSubtitleStyleColorView(this);
    shadowColorView_->setObjectName(QStringLiteral("shadowColorView"));
    shadowColorView_->setSpacing(12);
    shadowColorView_->setLabelWidth(35);
    shadowColorView_->setDelegate(this);
    positionView_ = new ZVSubtitleStylePositionView(this);
    positionView_->setObjectName(QStringLiteral("positionView"));
    positionView_->setDelegate(this);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ChangeLoanguage();
    setMinimumSize(300, 330);
}

ZVSubtitleStyleSettingView::~ZVSubtitleStyleSettingView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVSubtitleStyleSettingView::ChangeLoanguage() {
    sizeStepperView_->setTitle(localizedString(QStringLiteral("SizeStepperView.title")));
    opacityView_->setNameString(localizedString(QStringLiteral("OpacityView.title")));
    strokeStepperView_->setTitle(localizedString(QStringLiteral("StrokeStepperView.title")));
    shadowButton_->setTitleString(localizedString(QStringLiteral("ShadowButton.title")),
                                  shadowPicture(shadowButton_->buttonState() == ButtonStateSelected));
    shadowButton_->setButtonState(shadowButton_->buttonState());
    layoutRows();
    update();
}

void ZVSubtitleStyleSettingView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(25, 25, 25));
}

void ZVSubtitleStyleSettingView::layoutRows() {
    // Eight rows, 14 points apart, centred at the top.
    const int x = std::max(0, (width() - 300) / 2);
    int y = 10;
    auto row = [&](int h) {
        const int top = y;
        y += h + 14;
        return top;
    };
    fontView_->setGeometry(x, row(25), 260, 25);
    int top = row(25);
    colorView_->setGeometry(x, top, 135, 25);
    sizeStepperView_->setGeometry(x + 150, top, 110, 25);
    typeView_->setGeometry(x, row(26), 300, 26);
    alignView_->setGeometry(x, row(24), 300, 24);
    opacityView_->setGeometry(x, row(25), 300, 25);
    top = row(25);
    strokeStepperView_->setGeometry(x, top, 145, 25);
    strokeColorView_->setGeometry(x + 160, top, 100, 25);
    top = row(25);
    shadowButton_->setGeometry(x, top + 5, 80, 15);
    shadowColorView_->setGeometry(x + 160, top, 100, 25);
    positionView_->setGeometry(x, row(25), 260, 25);
}

QSizeF ZVSubtitleStyleSettingView::frameSize() const {
    const QSizeF f = VEMediaManager::shareVirualVideo().videoFrameSize();
    return f.width() > 0 && f.height() > 0 ? f : QSizeF(1920, 1080);
}

ZVSubtitleTextModel* ZVSubtitleStyleSettingView::editedModel() const {
    // Filling the controls makes them report their (whole-number) values: the piece must keep its own.
    return isInSetters_ ? nullptr : textModel_.get();
}

void ZVSubtitleStyleSettingView::setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& model) {
    textModel_ = model;
    if (!model) {
        return;
    }
    isInSetters_ = true;
    fontView_->setSelectedFontName(model->fontName());
    fontView_->setFontSize(truncated(model->fontSize()));
    colorView_->setCurrentColor(model->textColor());
    sizeStepperView_->setCurrentValue(truncated(model->fontSize()));
    typeView_->setType((model->bold() ? 1 : 0) + (model->italic() ? 2 : 0) + (model->underline() ? 4 : 0));
    if (model->textAlignment() <= 2) {
        alignView_->setType(model->textAlignment());
    }
    opacityView_->setDefaultValue(100);
    opacityView_->setCurrentValue(model->alpha() * 100);
    strokeStepperView_->setCurrentValue(truncated(model->strokeWidth()));
    strokeColorView_->setCurrentColor(model->borderColor());
    shadowButton_->setButtonState(model->shadow() ? ButtonStateSelected : ButtonStateNormal);
    shadowColorView_->setCurrentColor(model->shadowColor());
    const QSizeF f = frameSize();
    const SLIDE_RECT r = model->rtShow();
    const double bw = (double(r.right) - double(r.left)) * f.width();
    const double bh = (double(r.bottom) - double(r.top)) * f.height();
    positionView_->setXRange(truncated(10 - bw), truncated(f.width() + bw - 10));
    positionView_->setYRange(truncated(10 - bh), truncated(f.height() + bh - 10));
    positionView_->setXDefaultValue(truncated(f.width() / 2));
    positionView_->setYDefaultValue(truncated(0.9 * f.height()));
    positionView_->setXValue(truncated((double(r.left) + double(r.right)) / 2 * f.width()));
    positionView_->setYValue(truncated((double(r.top) + double(r.bottom)) / 2 * f.height()));
    isInSetters_ = false;
}

void ZVSubtitleStyleSettingView::postSubtitleChangeTextModelNotification(
    const std::shared_ptr<ZVSubtitleTextModel>& model) {
    if (!model || isInSetters_) {
        return;
    }
    QVariantMap info;
    info.insert(zv::NotificationKey::textModel,
                QVariant::fromValue(std::static_pointer_cast<ZVSubtitleBaseModel>(model)));
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::SubtitleChangeTextModelNotification,
                                                             nullptr, info);
}

void ZVSubtitleStyleSettingView::subTitleStyleFontView(ZVSubTitleStyleFontView*, const QString& name, qint64 size) {
    if (ZVSubtitleTextModel* m = editedModel()) {
        m->setFontSize(double(size));
        m->setFontName(name);
        postSubtitleChangeTextModelNotification(textModel_);
    }
}

void ZVSubtitleStyleSettingView::subtitleStyleStepperView(ZVSubtitleStyleStepperView* view, qint64 value) {
    ZVSubtitleTextModel* m = editedModel();
    if (!m) {
        return;
    }
    if (view == sizeStepperView_) {
        m->setFontSize(double(value));
        fontView_->setFontSize(value);
    } else if (view == strokeStepperView_) {
        m->setStrokeWidth(double(value));
    }
    postSubtitleChangeTextModelNotification(textModel_);
}

void ZVSubtitleStyleSettingView::subtitleStyleColorView(ZVSubtitleStyleColorView* view, const QColor& colour) {
    ZVSubtitleTextModel* m = editedModel();
    if (!m) {
        return;
    }
    if (view == colorView_) {
        m->setTextColor(colour);
    } else if (view == strokeColorView_) {
        m->setBorderColor(colour);
    } else if (view == shadowColorView_) {
        m->setShadowColor(colour);
    }
    postSubtitleChangeTextModelNotification(textModel_);
}

void ZVSubtitleStyleSettingView::subtitleStyleMultipleChoiceView(ZVSubtitleStyleMultipleChoiceView*, qint64 type) {
    if (ZVSubtitleTextModel* m = editedModel()) {
        m->setBold(type & 1);
        m->setItalic(type & 2);
        m->setUnderline(type & 4);
        postSubtitleChangeTextModelNotification(textModel_);
    }
}

void ZVSubtitleStyleSettingView::subtitleStyleSingleChoiceView(ZVSubtitleStyleSingleChoiceView*, qint64 type) {
    ZVSubtitleTextModel* m = editedModel();
    if (!m) {
        return;
    }
    if (type >= 0 && type <= 2) {
        m->setTextAlignment(unsigned(type));
    }
    postSubtitleChangeTextModelNotification(textModel_);
}

void ZVSubtitleStyleSettingView::editSliderView(ZVEditSliderView*, float percent) {
    if (ZVSubtitleTextModel* m = editedModel()) {
        m->setAlpha(double(percent) / 100.0);
        postSubtitleChangeTextModelNotification(textModel_);
    }
}

void ZVSubtitleStyleSettingView::shadowButtonAction() {
    const bool on = shadowButton_->buttonState() != ButtonStateSelected;
    shadowButton_->setButtonState(on ? ButtonStateSelected : ButtonStateNormal);
    if (ZVSubtitleTextModel* m = editedModel()) {
        m->setShadow(on);
        postSubtitleChangeTextModelNotification(textModel_);
    }
}

void ZVSubtitleStyleSettingView::subtitleStylePositionView(ZVSubtitleStylePositionView*, qint64 x, qint64 y) {
    ZVSubtitleTextModel* m = editedModel();
    if (!m) {
        return;
    }
    const QSizeF f = frameSize();
    const SLIDE_RECT r = m->rtShow();
    const double cx = double(x) / f.width();
    const double cy = double(y) / f.height();
    const double hw = (double(r.right) - double(r.left)) / 2;
    const double hh = (double(r.bottom) - double(r.top)) / 2;
    m->setRtShow(makeSlideRect(float(cx - hw), float(cy - hh), float(cx + hw), float(cy + hh)));
    postSubtitleChangeTextModelNotification(textModel_);
}
