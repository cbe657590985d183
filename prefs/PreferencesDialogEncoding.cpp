// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog's Encoding section: how photos are written (the
// filter, a look, lossless, a file size) and how large pictures may be.
#include "prefs/PreferencesDialog.h"

#include "engine/LookTarget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace kalvio
{

// The buttons must be built before this is called. There is no default case, so a compiler can
// warn when a new enumerator has none; Filter, and a value outside the enumerators, ends at the
// filter button.
QRadioButton* PreferencesDialog::encodingButton(Preferences::Encoding encoding) const
{
    switch (encoding) {
    case Preferences::Encoding::SameLook:
        return mSameLookButton;
    case Preferences::Encoding::SmallerLook:
        return mSmallerLookButton;
    case Preferences::Encoding::Lossless:
        return mLosslessButton;
    case Preferences::Encoding::MaxBytes:
        return mMaxBytesButton;
    case Preferences::Encoding::Filter:
        break;
    }
    return mFilterButton;
}

// The five radio buttons share the parent `box` and no button group, so Qt keeps one of them
// checked at a time; moving one to another parent would take it out of that choice.
QWidget* PreferencesDialog::buildEncodingSection()
{
    auto* box = new QGroupBox(tr("Encoding"), this);
    auto* layout = new QVBoxLayout(box);
    // A control that belongs to the choice above it sits under its text.
    const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    // The stretch at the end takes the spare width, so the field stays beside its label. The buddy
    // ties the two together for screen readers.
    auto indented = [&](QLabel* label, QWidget* field, QWidget* after = nullptr) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(indent, 0, 0, 0);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
        if (after != nullptr) {
            row->addWidget(after);
        }
        row->addStretch(1);
        layout->addLayout(row);
    };
    mFilterButton = new QRadioButton(tr("Filter fine detail, quality 75"), box);
    mFilterButton->setChecked(true);
    mSameLookButton = new QRadioButton(tr("Same look, smallest file"), box);
    mSameLookButton->setToolTip(
        tr("For each photo, the smallest JPEG that looks like the original to within the "
           "distance below. This takes longer, and the files are often larger than the "
           "filter's (by about a sixth on camera photos, up to twice for some), since they "
           "look closer to the original."));
    layout->addWidget(mFilterButton);
    layout->addWidget(mSameLookButton);
    mTargetLookBox = new QDoubleSpinBox(box);
    mTargetLookBox->setRange(engine::kMinTargetLook, engine::kMaxTargetLook);
    mTargetLookBox->setDecimals(1);
    mTargetLookBox->setSingleStep(0.1);
    mTargetLookBox->setValue(engine::kDefaultTargetLook);
    // Starts disabled because the filter is the checked choice: toggled fires only on a change, so
    // the connection below does not set the starting state.
    mTargetLookBox->setEnabled(false);
    mTargetLookBox->setToolTip(
        tr("Butteraugli distance from the original, for a display of 255 nits: 1.0 is about "
           "where a careful viewer begins to see a difference. Lower looks closer and gives "
           "larger files."));
    indented(new QLabel(tr("Distance:"), box), mTargetLookBox);
    connect(mSameLookButton, &QRadioButton::toggled, mTargetLookBox, &QWidget::setEnabled);
    mSmallerLookButton = new QRadioButton(tr("Smaller, still close"), box);
    mSmallerLookButton->setToolTip(
        tr("Smaller files than the filter's that still look closer to the original than "
           "the filter's (distance %L1).")
            .arg(engine::kCloseTargetLook, 0, 'f', 1));
    layout->addWidget(mSmallerLookButton);
    mLosslessButton = new QRadioButton(tr("Lossless: change no pixel"), box);
    mLosslessButton->setToolTip(
        tr("A JPEG's own data is written again, smaller, without changing a pixel. Other "
           "photos are kept as they are. Pictures are not made smaller."));
    layout->addWidget(mLosslessButton);
    mMaxBytesButton = new QRadioButton(tr("At most a file size"), box);
    mMaxBytesButton->setToolTip(
        tr("Each photo at the closest look that fits, as upload forms and mail servers ask. "
           "A photo that does not fit even at the coarsest look is made smaller."));
    layout->addWidget(mMaxBytesButton);
    mMaxKilobytesBox = new QSpinBox(box);
    // The range must come before the value: a new spin box ends at 99, so setting 500 first would
    // leave 99.
    mMaxKilobytesBox->setRange(1, 1'000'000);
    mMaxKilobytesBox->setSuffix(tr(" KB"));
    mMaxKilobytesBox->setValue(500);
    mMaxKilobytesBox->setEnabled(false);
    indented(new QLabel(tr("Size:"), box), mMaxKilobytesBox);
    connect(mMaxBytesButton, &QRadioButton::toggled, mMaxKilobytesBox, &QWidget::setEnabled);

    auto* sizeRow = new QHBoxLayout;
    auto* edgeLabel = new QLabel(tr("Longest side at most:"), box);
    mMaxEdgeBox = new QComboBox(box);
    mMaxEdgeBox->setEditable(true);
    // The item data is the limit in pixels, 0 for none. chosenMaxEdge returns it and showMaxEdge
    // searches it, so neither has to parse a preset's wording.
    mMaxEdgeBox->addItem(tr("No limit"), 0);
    for (const int edge : {1280, 1920, 2560, 3840}) {
        mMaxEdgeBox->addItem(tr("%1 pixels").arg(edge), edge);
    }
    // Otherwise Return would add the typed text as an entry without data; chosenMaxEdge would find
    // that entry and return 0, turning a typed 1500 into no limit.
    mMaxEdgeBox->setInsertPolicy(QComboBox::NoInsert);
    mMaxEdgeBox->setToolTip(tr("Larger pictures are made smaller; none is enlarged. Type any "
                               "number of pixels."));
    edgeLabel->setBuddy(mMaxEdgeBox);
    sizeRow->addWidget(edgeLabel);
    sizeRow->addWidget(mMaxEdgeBox);
    auto* megapixelLabel = new QLabel(tr("Megapixels at most:"), box);
    mMaxMegapixelsBox = new QDoubleSpinBox(box);
    mMaxMegapixelsBox->setRange(0, 10000);
    mMaxMegapixelsBox->setDecimals(1);
    // This text replaces the number at the range's minimum, so the minimum has to stay 0 for 0 to
    // read as no limit.
    mMaxMegapixelsBox->setSpecialValueText(tr("No limit"));
    megapixelLabel->setBuddy(mMaxMegapixelsBox);
    sizeRow->addWidget(megapixelLabel);
    sizeRow->addWidget(mMaxMegapixelsBox);
    sizeRow->addStretch(1);
    layout->addLayout(sizeRow);
    // Lossless changes no pixel, so it cannot make a picture smaller.
    connect(mLosslessButton, &QRadioButton::toggled, this, [this](bool lossless) {
        // Disabling keeps the values, so both limits are back when another encoding is chosen.
        mMaxEdgeBox->setEnabled(!lossless);
        mMaxMegapixelsBox->setEnabled(!lossless);
    });

    mAnimationsAsStillsBox =
        new QCheckBox(tr("Write animations as a still of their first frame"), box);
    mAnimationsAsStillsBox->setToolTip(
        tr("A JPEG holds one picture: without this, an animated GIF, WebP or PNG is kept as "
           "it is."));
    layout->addWidget(mAnimationsAsStillsBox);
    return box;
}

// Goes by the text, not the current index: typing leaves the index on the last preset, so after
// picking 1920 and typing 1500, currentData would still give 1920.
int PreferencesDialog::chosenMaxEdge() const
{
    // A typed number, or a preset's ("1920 pixels" carries 1920).
    const QString typed = mMaxEdgeBox->currentText();
    const int index = mMaxEdgeBox->findText(typed);
    if (index >= 0) {
        return mMaxEdgeBox->itemData(index).toInt();
    }
    bool ok = false;
    // Reads what stands before the first space by the default locale's rules: "1500 pixels" gives
    // 1500. Zero, a negative number or text that is no number gives 0, no limit.
    const int edge = QLocale().toInt(typed.section(QLatin1Char(' '), 0, 0), &ok);
    return ok && edge > 0 ? edge : 0;
}

void PreferencesDialog::showMaxEdge(int edge)
{
    // 0 finds "No limit" and 2560 its preset. 1500 matches no entry, so the text becomes "1500
    // pixels", which chosenMaxEdge reads back as 1500. A translation must therefore keep the
    // number first, with a space after it.
    const int index = mMaxEdgeBox->findData(edge);
    if (index >= 0) {
        mMaxEdgeBox->setCurrentIndex(index);
    } else {
        mMaxEdgeBox->setEditText(tr("%1 pixels").arg(edge));
    }
}

} // namespace kalvio
