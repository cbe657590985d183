<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ExportAlert</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Cannot create HEIF directory</source>
        <translation>Der HEIF-Ordner kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Selected file does not exist.</source>
        <translation>Die ausgewählte Datei existiert nicht.</translation>
    </message>
    <message>
        <source>Cannot read selected file</source>
        <translation>Die ausgewählte Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Cannot write HEIF file</source>
        <translation>Die HEIF-Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Cannot zip selected file</source>
        <translation>Die ausgewählte Datei kann nicht in ein ZIP-Archiv gepackt werden</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>	Batch saved: </source>
        <translation>	Diesmal gespart: </translation>
    </message>
    <message>
        <source>
	All time: </source>
        <translation>
	Insgesamt: </translation>
    </message>
    <message>
        <source>Finished processing %d files.</source>
        <translation>Verarbeitung von %d Dateien abgeschlossen.</translation>
    </message>
    <message>
        <source>	Batch saved: %@, All time saved: %@</source>
        <translation>	Diesmal gespart: %@, insgesamt gespart: %@</translation>
    </message>
    <message>
        <source>Finished processing 1 file.</source>
        <translation>Verarbeitung von 1 Datei abgeschlossen.</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
</context>
<context>
    <name>kalvio::AboutWindow</name>
    <message>
        <source>About Kalvio</source>
        <translation>Über Kalvio</translation>
    </message>
    <message>
        <source>Click to close</source>
        <translation>Zum Schließen klicken</translation>
    </message>
    <message>
        <source>Makes your photos smaller.</source>
        <translation>Macht Ihre Fotos kleiner.</translation>
    </message>
    <message>
        <source>Free software under the %1 licence, without any warranty.</source>
        <translation>Freie Software unter der Lizenz %1, ohne jede Gewährleistung.</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
<context>
    <name>kalvio::Application</name>
    <message>
        <source>Quit Kalvio?</source>
        <translation>Kalvio beenden?</translation>
    </message>
    <message>
        <source>Kalvio is still optimizing photos. Stop after the photo in progress and quit? The photos not yet optimized are left as they are.</source>
        <translation>Kalvio optimiert noch Fotos. Nach dem laufenden Foto anhalten und beenden? Die noch nicht optimierten Fotos bleiben, wie sie sind.</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Anhalten und beenden</translation>
    </message>
    <message>
        <source>Keep Working</source>
        <translation>Weiterarbeiten</translation>
    </message>
</context>
<context>
    <name>kalvio::ExportActions</name>
    <message>
        <source>Converted to HEIF: %1</source>
        <translation>In HEIF umgewandelt: %1</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <source>The output folder cannot be made: %1</source>
        <translation>Der Ausgabeordner kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>Zipped: %1</source>
        <translation>Gezippt: %1</translation>
    </message>
</context>
<context>
    <name>kalvio::FileTableModel</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Optimized</source>
        <translation>Optimiert</translation>
    </message>
    <message>
        <source>Savings</source>
        <translation>Ersparnis</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Kodierung</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
</context>
<context>
    <name>kalvio::MainWindow</name>
    <message>
        <source>Drop files above</source>
        <translation>Dateien oben ablegen</translation>
    </message>
    <message>
        <source>Zip</source>
        <translation>ZIP</translation>
    </message>
    <message>
        <source>Pack the selected result into a numbered zip archive</source>
        <translation>Das ausgewählte Ergebnis in ein nummeriertes ZIP-Archiv packen</translation>
    </message>
    <message>
        <source>HEIF</source>
        <translation>HEIF</translation>
    </message>
    <message>
        <source>Convert the selected photo to HEIF</source>
        <translation>Das ausgewählte Foto in HEIF umwandeln</translation>
    </message>
    <message>
        <source>Converting to HEIF…</source>
        <translation>Wird in HEIF umgewandelt…</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>Ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>Open Fol&amp;der…</source>
        <translation>&amp;Ordner öffnen…</translation>
    </message>
    <message>
        <source>Ctrl+Shift+D</source>
        <translation>Ctrl+Shift+D</translation>
    </message>
    <message>
        <source>&amp;Zip Selected Result</source>
        <translation>Ausgewähltes Ergebnis &amp;zippen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+Z</source>
        <translation>Ctrl+Shift+Z</translation>
    </message>
    <message>
        <source>Convert Selected to &amp;HEIF</source>
        <translation>Auswahl in &amp;HEIF umwandeln</translation>
    </message>
    <message>
        <source>Ctrl+Shift+H</source>
        <translation>Ctrl+Shift+H</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Light Background</source>
        <translation>&amp;Heller Hintergrund</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Kalvio &amp;Manual</source>
        <translation>Kalvio-&amp;Handbuch</translation>
    </message>
    <message>
        <source>Technical &amp;Support</source>
        <translation>Technischer &amp;Support</translation>
    </message>
    <message>
        <source>Check for &amp;Updates…</source>
        <translation>Nach &amp;Updates suchen…</translation>
    </message>
    <message>
        <source>&amp;About Kalvio</source>
        <translation>Ü&amp;ber Kalvio</translation>
    </message>
    <message>
        <source>Show Output &amp;Folder</source>
        <translation>&amp;Ausgabeordner anzeigen</translation>
    </message>
    <message>
        <source>Log &amp;Metadata</source>
        <translation>&amp;Metadaten protokollieren</translation>
    </message>
    <message>
        <source>Batch progress</source>
        <translation>Fortschritt der Verarbeitung</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>End the batch after the photo in progress (Esc)</source>
        <translation>Die Verarbeitung nach dem laufenden Foto beenden (Esc)</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message numerus="yes">
        <source>about %n s left</source>
        <translation>
            <numerusform>noch etwa %n s</numerusform>
            <numerusform>noch etwa %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n min left</source>
        <translation>
            <numerusform>noch etwa %n min</numerusform>
            <numerusform>noch etwa %n min</numerusform>
        </translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Wird angehalten…</translation>
    </message>
    <message>
        <source>&amp;Remove from List</source>
        <translation>Aus der &amp;Liste entfernen</translation>
    </message>
    <message>
        <source>&amp;Clear Finished</source>
        <translation>&amp;Fertige entfernen</translation>
    </message>
</context>
<context>
    <name>kalvio::MenuCommands</name>
    <message>
        <source>Select image:</source>
        <translation>Bild auswählen:</translation>
    </message>
    <message>
        <source>Select a folder of photos:</source>
        <translation>Ordner mit Fotos auswählen:</translation>
    </message>
    <message>
        <source>All photos (%1)</source>
        <translation>Alle Fotos (%1)</translation>
    </message>
    <message>
        <source>Camera raw</source>
        <translation>Kamera-Rohdaten</translation>
    </message>
</context>
<context>
    <name>kalvio::Notices</name>
    <message>
        <source>Processing error</source>
        <translation>Fehler bei der Verarbeitung</translation>
    </message>
    <message>
        <source>Error optimization failed</source>
        <translation>Fehler: Optimierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Error output failed</source>
        <translation>Fehler: Ausgabe fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>kalvio::PhotoBatch</name>
    <message>
        <source>The output folder %1 cannot be made: %2</source>
        <translation>Der Ausgabeordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>%1 photos failed</source>
        <translation>%1 Fotos fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>kalvio::PictureCompareView</name>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
</context>
<context>
    <name>kalvio::PreferencesDialog</name>
    <message>
        <source>Kalvio Preferences</source>
        <translation>Kalvio-Einstellungen</translation>
    </message>
    <message>
        <source>Set Output Folder:</source>
        <translation>Ausgabeordner festlegen:</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>When a batch is done</source>
        <translation>Wenn ein Stapel fertig ist</translation>
    </message>
    <message>
        <source>Play a sound</source>
        <translation>Einen Ton abspielen</translation>
    </message>
    <message>
        <source>Show the optimized files in the file manager</source>
        <translation>Die optimierten Dateien im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>Optimized files</source>
        <translation>Optimierte Dateien</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Save to:</source>
        <translation>Speichern in:</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>Keep the dates of the original files</source>
        <translation>Datumsangaben der Originaldateien beibehalten</translation>
    </message>
    <message>
        <source>Keep camera data in results</source>
        <translation>Kameradaten in den Ergebnissen beibehalten</translation>
    </message>
    <message>
        <source>Remove location</source>
        <translation>Standortdaten entfernen</translation>
    </message>
    <message>
        <source>Zip archives</source>
        <translation>ZIP-Archive</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>First number:</source>
        <translation>Erste Nummer:</translation>
    </message>
    <message>
        <source>History log</source>
        <translation>Verlaufsprotokoll</translation>
    </message>
    <message>
        <source>Keep a history log</source>
        <translation>Ein Verlaufsprotokoll führen</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>Standardwerte wiederherstellen</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Archives are named “%1 %2.zip”, “%1 %3.zip”, …</source>
        <translation>Archive heißen „%1 %2.zip“, „%1 %3.zip“, …</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Kodierung</translation>
    </message>
    <message>
        <source>Filter fine detail, quality 75</source>
        <translation>Feine Details filtern, Qualität 75</translation>
    </message>
    <message>
        <source>Write animations as a still of their first frame</source>
        <translation>Animationen als Standbild ihres ersten Bildes schreiben</translation>
    </message>
    <message>
        <source>A JPEG holds one picture: without this, an animated GIF, WebP or PNG is kept as it is.</source>
        <translation>Ein JPEG fasst nur ein Bild: ohne diese Einstellung bleibt ein animiertes GIF, WebP oder PNG, wie es ist.</translation>
    </message>
    <message>
        <source>Same look, smallest file</source>
        <translation>Gleiches Aussehen, kleinste Datei</translation>
    </message>
    <message>
        <source>Distance:</source>
        <translation>Abstand:</translation>
    </message>
    <message>
        <source>Butteraugli distance from the original, for a display of 255 nits: 1.0 is about where a careful viewer begins to see a difference. Lower looks closer and gives larger files.</source>
        <translation>Butteraugli-Abstand vom Original, für einen Bildschirm mit 255 Nits: Ab etwa 1,0 sieht ein aufmerksamer Betrachter einen Unterschied. Niedriger sieht dem Original ähnlicher und ergibt größere Dateien.</translation>
    </message>
    <message>
        <source>Smaller, still close</source>
        <translation>Kleiner, noch nah am Original</translation>
    </message>
    <message>
        <source>Smaller files than the filter&apos;s that still look closer to the original than the filter&apos;s (distance %L1).</source>
        <translation>Kleinere Dateien als mit dem Filter, die dem Original trotzdem ähnlicher sehen als die des Filters (Abstand %L1).</translation>
    </message>
    <message>
        <source>Lossless: change no pixel</source>
        <translation>Verlustfrei: kein Pixel ändern</translation>
    </message>
    <message>
        <source>A JPEG&apos;s own data is written again, smaller, without changing a pixel. Other photos are kept as they are. Pictures are not made smaller.</source>
        <translation>Die Daten eines JPEG werden kleiner neu geschrieben, ohne ein Pixel zu ändern. Andere Fotos bleiben, wie sie sind. Bilder werden nicht verkleinert.</translation>
    </message>
    <message>
        <source>At most a file size</source>
        <translation>Höchstens eine Dateigröße</translation>
    </message>
    <message>
        <source>Each photo at the closest look that fits, as upload forms and mail servers ask. A photo that does not fit even at the coarsest look is made smaller.</source>
        <translation>Jedes Foto so nah am Original, wie es die Größe erlaubt, wie es Upload-Formulare und Mailserver verlangen. Ein Foto, das selbst am gröbsten nicht passt, wird verkleinert.</translation>
    </message>
    <message>
        <source> KB</source>
        <translation> KB</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Longest side at most:</source>
        <translation>Längste Seite höchstens:</translation>
    </message>
    <message>
        <source>No limit</source>
        <translation>Keine Grenze</translation>
    </message>
    <message>
        <source>%1 pixels</source>
        <translation>%1 Pixel</translation>
    </message>
    <message>
        <source>Larger pictures are made smaller; none is enlarged. Type any number of pixels.</source>
        <translation>Größere Bilder werden verkleinert, keines wird vergrößert. Jede Pixelzahl kann eingegeben werden.</translation>
    </message>
    <message>
        <source>Megapixels at most:</source>
        <translation>Megapixel höchstens:</translation>
    </message>
    <message>
        <source>For each photo, the smallest JPEG that looks like the original to within the distance below. This takes longer, and the files are often larger than the filter&apos;s (by about a sixth on camera photos, up to twice for some), since they look closer to the original.</source>
        <translation>Für jedes Foto das kleinste JPEG, das bis auf den unten eingestellten Abstand wie das Original aussieht. Das dauert länger, und die Dateien sind oft größer als die des Filters (bei Kamerafotos um etwa ein Sechstel, bei manchen bis zum Doppelten), da sie dem Original ähnlicher sehen.</translation>
    </message>
</context>
<context>
    <name>kalvio::PropertyLabel</name>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Lens Model</source>
        <translation>Objektiv</translation>
    </message>
    <message>
        <source>Max Aperture Value</source>
        <translation>Größte Blende</translation>
    </message>
    <message>
        <source>Focal Length In 35mm Film</source>
        <translation>Brennweite (KB)</translation>
    </message>
</context>
<context>
    <name>kalvio::RowCommands</name>
    <message>
        <source>Open Result</source>
        <translation>Ergebnis öffnen</translation>
    </message>
    <message>
        <source>Show Result in Folder</source>
        <translation>Ergebnis im Ordner zeigen</translation>
    </message>
    <message>
        <source>Show Source in Folder</source>
        <translation>Original im Ordner zeigen</translation>
    </message>
    <message>
        <source>Copy Result Path</source>
        <translation>Pfad des Ergebnisses kopieren</translation>
    </message>
    <message>
        <source>Remove from List</source>
        <translation>Aus der Liste entfernen</translation>
    </message>
</context>
<context>
    <name>kalvio::RowTexts</name>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>%1 sec</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Kalvio cannot read this photo.</source>
        <translation>Kalvio kann dieses Foto nicht lesen.</translation>
    </message>
    <message>
        <source>Kalvio cannot read this photo: %1</source>
        <translation>Kalvio kann dieses Foto nicht lesen: %1</translation>
    </message>
    <message>
        <source>it is incomplete (%1)</source>
        <translation>es ist unvollständig (%1)</translation>
    </message>
    <message>
        <source>The JPEG was not smaller and the source could not be copied in its place: %1</source>
        <translation>Das JPEG war nicht kleiner, und das Original konnte nicht an seine Stelle kopiert werden: %1</translation>
    </message>
    <message>
        <source>The output folder is missing or is not a folder; choose one in the preferences.</source>
        <translation>Der Ausgabeordner fehlt oder ist kein Ordner; wählen Sie einen in den Einstellungen.</translation>
    </message>
    <message>
        <source>The optimized photo could not be written: %1</source>
        <translation>Das optimierte Foto konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>An animation of %1 frames: kept as it is, since a JPEG holds one picture</source>
        <translation>Eine Animation aus %1 Bildern: unverändert behalten, da ein JPEG nur ein Bild fasst</translation>
    </message>
    <message>
        <source>First frame only, of an animation of %1 frames</source>
        <translation>Nur das erste Bild einer Animation aus %1 Bildern</translation>
    </message>
    <message>
        <source>Written from a damaged photo: %1</source>
        <translation>Aus einem beschädigten Foto geschrieben: %1</translation>
    </message>
    <message>
        <source>Kalvio cannot make this photo as small as %1, not even at the coarsest look.</source>
        <translation>Kalvio kann dieses Foto nicht auf %1 verkleinern, auch nicht in der gröbsten Stufe.</translation>
    </message>
    <message>
        <source>Made %1 × %2 pixels to fit %3</source>
        <translation>Auf %1 × %2 Pixel verkleinert, um in %3 zu passen</translation>
    </message>
    <message>
        <source>Lossless: not a JPEG, so kept as it is</source>
        <translation>Verlustfrei: kein JPEG, daher unverändert behalten</translation>
    </message>
    <message>
        <source>Lossless: its size does not allow turning it without loss, so its orientation tag was kept</source>
        <translation>Verlustfrei: Seine Größe erlaubt kein verlustfreies Drehen, daher wurde die Ausrichtungsangabe behalten</translation>
    </message>
    <message>
        <source>Source kept</source>
        <translation>Original behalten</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Same look</source>
        <translation>Gleiches Aussehen</translation>
    </message>
    <message>
        <source>Smaller, still close</source>
        <translation>Kleiner, noch nah am Original</translation>
    </message>
    <message>
        <source>Look %L1</source>
        <translation>Abstand %L1</translation>
    </message>
    <message>
        <source>Lossless</source>
        <translation>Verlustfrei</translation>
    </message>
    <message>
        <source>At most %1</source>
        <translation>Höchstens %1</translation>
    </message>
    <message>
        <source>Lossless: it cannot be rewritten exactly (%1), so it is kept as it is</source>
        <translation>Verlustfrei: Es lässt sich nicht exakt neu schreiben (%1), daher unverändert behalten</translation>
    </message>
    <message>
        <source>difference %1 (seen from 1.0)</source>
        <translation>Unterschied %1 (sichtbar ab 1,0)</translation>
    </message>
    <message>
        <source>Error! 2</source>
        <translation>Fehler! 2</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
</context>
<context>
    <name>kalvio::SelectionController</name>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
</context>
<context>
    <name>kalvio::SessionController</name>
    <message>
        <source>Drop files above</source>
        <translation>Dateien oben ablegen</translation>
    </message>
</context>
</TS>
