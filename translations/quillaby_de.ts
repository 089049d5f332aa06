<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Quillaby</source>
        <translation>Über Quillaby</translation>
    </message>
    <message>
        <source>Quillaby %1</source>
        <translation>Quillaby %1</translation>
    </message>
    <message>
        <source>Frees space and tidies your photos, contacts and folders, entirely on this computer.</source>
        <translation>Gibt Speicherplatz frei und räumt Ihre Fotos, Kontakte und Ordner auf, ganz auf diesem Computer.</translation>
    </message>
    <message>
        <source>Licence: %1</source>
        <translation>Lizenz: %1</translation>
    </message>
    <message>
        <source>Built with %1.</source>
        <translation>Erstellt mit %1.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>AccessBanner</name>
    <message>
        <source>No access to your photos</source>
        <translation>Kein Zugriff auf Ihre Fotos</translation>
    </message>
    <message>
        <source>The folder %1 is missing. Choose it again or choose another.</source>
        <translation>Der Ordner %1 fehlt. Wählen Sie ihn erneut oder einen anderen.</translation>
    </message>
    <message>
        <source>To scan, allow Quillaby to see your photos in Settings. You can still find duplicate contacts and duplicate files in folders.</source>
        <translation>Erlauben Sie Quillaby in den Einstellungen, Ihre Fotos zu sehen, um sie zu durchsuchen. Doppelte Kontakte und doppelte Dateien in Ordnern können Sie trotzdem finden.</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>Einstellungen öffnen</translation>
    </message>
</context>
<context>
    <name>AccessDialog</name>
    <message>
        <source>Allow Quillaby to see your photos?</source>
        <translation>Quillaby erlauben, Ihre Fotos zu sehen?</translation>
    </message>
    <message>
        <source>Quillaby looks at the photos and videos in this folder to find what you could clean up. Nothing leaves this device.</source>
        <translation>Quillaby sieht sich die Fotos und Videos in diesem Ordner an, um zu finden, was Sie aufräumen könnten. Nichts verlässt dieses Gerät.</translation>
    </message>
    <message>
        <source>Choose another folder…</source>
        <translation>Anderer Ordner …</translation>
    </message>
    <message>
        <source>Choose another folder</source>
        <translation>Anderen Ordner wählen</translation>
    </message>
    <message>
        <source>Don&apos;t Allow</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>Choose your photo folder</source>
        <translation>Ihren Fotoordner wählen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>AddressBookDialog</name>
    <message>
        <source>Allow Quillaby to read your contacts?</source>
        <translation>Quillaby erlauben, Ihre Kontakte zu lesen?</translation>
    </message>
    <message>
        <source>Quillaby reads the address book you choose to find people saved more than once. It is read on this computer only, and nothing in it changes until you merge contacts.</source>
        <translation>Quillaby liest das Adressbuch Ihrer Wahl, um mehrfach gespeicherte Personen zu finden. Es wird nur auf diesem Computer gelesen, und nichts darin ändert sich, bevor Sie Kontakte zusammenführen.</translation>
    </message>
    <message>
        <source>Address books</source>
        <translation>Adressbücher</translation>
    </message>
    <message>
        <source>Choose another folder…</source>
        <translation>Anderen Ordner wählen …</translation>
    </message>
    <message>
        <source>Choose another folder</source>
        <translation>Anderen Ordner wählen</translation>
    </message>
    <message>
        <source>Choose a file…</source>
        <translation>Datei wählen …</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>Datei wählen</translation>
    </message>
    <message>
        <source>Don&apos;t Allow</source>
        <translation>Nicht erlauben</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>Choose a folder of vCards</source>
        <translation>Ordner mit vCards wählen</translation>
    </message>
    <message>
        <source>Choose a vCard file</source>
        <translation>vCard-Datei wählen</translation>
    </message>
    <message>
        <source>vCard files (%1)</source>
        <translation>vCard-Dateien (%1)</translation>
    </message>
    <message>
        <source>No address book of GNOME, KDE, khard or vdirsyncer was found. Choose a folder of vCards or a vCard file.</source>
        <translation>Es wurde kein Adressbuch von GNOME, KDE, khard oder vdirsyncer gefunden. Wählen Sie einen Ordner mit vCards oder eine vCard-Datei.</translation>
    </message>
</context>
<context>
    <name>AppWindow</name>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Request a feature</source>
        <translation>Funktion vorschlagen</translation>
    </message>
    <message>
        <source>About Quillaby</source>
        <translation>Über Quillaby</translation>
    </message>
</context>
<context>
    <name>Category</name>
    <message>
        <source>Exact duplicates</source>
        <translation>Exakte Duplikate</translation>
    </message>
    <message>
        <source>The same picture saved more than once. One copy of each is kept.</source>
        <translation>Dasselbe Bild, mehrfach gespeichert. Von jedem bleibt eine Kopie erhalten.</translation>
    </message>
    <message>
        <source>Similar photos</source>
        <translation>Ähnliche Fotos</translation>
    </message>
    <message>
        <source>Shots that look almost the same. The best one of each group is kept.</source>
        <translation>Aufnahmen, die fast gleich aussehen. Die beste jeder Gruppe bleibt erhalten.</translation>
    </message>
    <message>
        <source>Screenshots</source>
        <translation>Bildschirmfotos</translation>
    </message>
    <message>
        <source>Screenshots you may not need any more.</source>
        <translation>Bildschirmfotos, die Sie vielleicht nicht mehr brauchen.</translation>
    </message>
    <message>
        <source>Screen recordings</source>
        <translation>Bildschirmaufnahmen</translation>
    </message>
    <message>
        <source>Recordings of the screen, largest first.</source>
        <translation>Aufnahmen des Bildschirms, die größten zuerst.</translation>
    </message>
    <message>
        <source>Large videos</source>
        <translation>Große Videos</translation>
    </message>
    <message>
        <source>Your biggest videos, largest first.</source>
        <translation>Ihre größten Videos, die größten zuerst.</translation>
    </message>
    <message>
        <source>Blurry photos</source>
        <translation>Unscharfe Fotos</translation>
    </message>
    <message>
        <source>Photos that look out of focus or shaken.</source>
        <translation>Fotos, die unscharf oder verwackelt aussehen.</translation>
    </message>
    <message>
        <source>Bursts</source>
        <translation>Serienaufnahmen</translation>
    </message>
    <message>
        <source>Burst photos. The picked or sharpest shot of each burst is kept.</source>
        <translation>Serienfotos. Die ausgewählte oder schärfste Aufnahme jeder Serie bleibt erhalten.</translation>
    </message>
    <message>
        <source>Live Photos</source>
        <translation>Live Photos</translation>
    </message>
    <message>
        <source>Live Photos take more space than still photos. Largest first. Deleting one removes the whole photo, not only its movement.</source>
        <translation>Live Photos brauchen mehr Platz als Standbilder. Die größten zuerst. Beim Löschen wird das ganze Foto entfernt, nicht nur seine Bewegung.</translation>
    </message>
</context>
<context>
    <name>ContactGroupCard</name>
    <message>
        <source>Merge %1</source>
        <translation>%1 zusammenführen</translation>
    </message>
    <message numerus="yes">
        <source>Merge %n contact(s)</source>
        <translation>
            <numerusform>%n Kontakt zusammenführen</numerusform>
            <numerusform>%n Kontakte zusammenführen</numerusform>
        </translation>
    </message>
    <message>
        <source>Different names: check these are the same person. Only one name is kept.</source>
        <translation>Unterschiedliche Namen: Prüfen Sie, ob es dieselbe Person ist. Nur ein Name bleibt erhalten.</translation>
    </message>
    <message>
        <source>After merging</source>
        <translation>Nach dem Zusammenführen</translation>
    </message>
</context>
<context>
    <name>ContactsLink</name>
    <message>
        <source>Duplicate contacts</source>
        <translation>Doppelte Kontakte</translation>
    </message>
    <message>
        <source>Find people saved more than once and merge them, keeping every number and e-mail.</source>
        <translation>Mehrfach gespeicherte Personen finden und zusammenführen, ohne eine Nummer oder E-Mail-Adresse zu verlieren.</translation>
    </message>
</context>
<context>
    <name>ContactsNoticeLine</name>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Hide the notes about the address book</source>
        <translation>Hinweise zum Adressbuch ausblenden</translation>
    </message>
    <message>
        <source>Show the notes about the address book</source>
        <translation>Hinweise zum Adressbuch anzeigen</translation>
    </message>
</context>
<context>
    <name>ContactsView</name>
    <message>
        <source>1 group has different names and must be merged on its own.</source>
        <translation>1 Gruppe hat unterschiedliche Namen und muss einzeln zusammengeführt werden.</translation>
    </message>
    <message numerus="yes">
        <source>%n groups have different names and must be merged one by one.</source>
        <translation>
            <numerusform>%n Gruppe hat unterschiedliche Namen und muss einzeln zusammengeführt werden.</numerusform>
            <numerusform>%n Gruppen haben unterschiedliche Namen und müssen einzeln zusammengeführt werden.</numerusform>
        </translation>
    </message>
    <message>
        <source>Groups of duplicate contacts</source>
        <translation>Gruppen doppelter Kontakte</translation>
    </message>
    <message>
        <source>Duplicate contacts</source>
        <translation>Doppelte Kontakte</translation>
    </message>
    <message>
        <source>People saved more than once, found by the same name, phone number or e-mail. Merging keeps one contact with every number, e-mail, address and web address of the others.</source>
        <translation>Mehrfach gespeicherte Personen, gefunden an gleichem Namen, gleicher Telefonnummer oder E-Mail-Adresse. Beim Zusammenführen bleibt ein Kontakt mit allen Nummern, E-Mail-, Post- und Webadressen der anderen erhalten.</translation>
    </message>
    <message>
        <source>Quillaby has no access to your contacts. Allow it in Settings to look for duplicates.</source>
        <translation>Quillaby hat keinen Zugriff auf Ihre Kontakte. Erlauben Sie ihn in den Einstellungen, um nach Doppelten zu suchen.</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Look again</source>
        <translation>Erneut suchen</translation>
    </message>
    <message>
        <source>Find duplicate contacts</source>
        <translation>Doppelte Kontakte finden</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>In Arbeit</translation>
    </message>
    <message>
        <source>Reads %1</source>
        <translation>Liest %1</translation>
    </message>
    <message>
        <source>Change…</source>
        <translation>Ändern …</translation>
    </message>
    <message>
        <source>Change address book</source>
        <translation>Adressbuch ändern</translation>
    </message>
    <message>
        <source>No duplicate contacts found.</source>
        <translation>Keine doppelten Kontakte gefunden.</translation>
    </message>
    <message numerus="yes">
        <source>%n group(s) found</source>
        <translation>
            <numerusform>%n Gruppe gefunden</numerusform>
            <numerusform>%n Gruppen gefunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Merge all</source>
        <translation>Alle zusammenführen</translation>
    </message>
    <message numerus="yes">
        <source>Merge %n group(s)?</source>
        <translation>
            <numerusform>%n Gruppe zusammenführen?</numerusform>
            <numerusform>%n Gruppen zusammenführen?</numerusform>
        </translation>
    </message>
    <message>
        <source>Merge these contacts?</source>
        <translation>Diese Kontakte zusammenführen?</translation>
    </message>
    <message>
        <source>These contacts have different names: only one name is kept.</source>
        <translation>Diese Kontakte haben unterschiedliche Namen: Nur ein Name bleibt erhalten.</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Zusammenführen</translation>
    </message>
    <message>
        <source>In each group one contact is kept with all the details of the others, and the others are moved to the Trash. Their notes are added to the kept contact&apos;s note.</source>
        <translation>In jeder Gruppe bleibt ein Kontakt mit allen Angaben der anderen erhalten; die anderen werden in den Papierkorb verschoben. Ihre Notizen werden an die Notiz des behaltenen Kontakts angefügt.</translation>
    </message>
    <message>
        <source>One contact is kept with every number and e-mail of the others, and the others are moved to the Trash. Their notes are added to the kept contact&apos;s note.</source>
        <translation>Ein Kontakt bleibt mit allen Nummern und E-Mail-Adressen der anderen erhalten; die anderen werden in den Papierkorb verschoben. Ihre Notizen werden an die Notiz des behaltenen Kontakts angefügt.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Stop reading the address book</source>
        <translation>Lesen des Adressbuchs anhalten</translation>
    </message>
    <message>
        <source>In each group one contact is kept with all the details of the others, and the others are removed. They go to the Trash as one vCard file, with the kept contact as it was. Their notes are added to the kept contact&apos;s note.</source>
        <translation>In jeder Gruppe wird ein Kontakt mit allen Angaben der anderen behalten, die anderen werden entfernt. Sie kommen als eine vCard-Datei in den Papierkorb, zusammen mit dem behaltenen Kontakt, wie er war. Ihre Notizen werden an die Notiz des behaltenen Kontakts angefügt.</translation>
    </message>
    <message>
        <source>One contact is kept with every number and e-mail of the others, and the others are removed. They go to the Trash as one vCard file, with the kept contact as it was. Their notes are added to the kept contact&apos;s note.</source>
        <translation>Ein Kontakt wird mit jeder Nummer und E-Mail-Adresse der anderen behalten, die anderen werden entfernt. Sie kommen als eine vCard-Datei in den Papierkorb, zusammen mit dem behaltenen Kontakt, wie er war. Ihre Notizen werden an die Notiz des behaltenen Kontakts angefügt.</translation>
    </message>
</context>
<context>
    <name>FeatureRequestDialog</name>
    <message>
        <source>Request a feature</source>
        <translation>Funktion vorschlagen</translation>
    </message>
    <message>
        <source>Your mail program opens with a message to fill in. If none opens, write to this address:</source>
        <translation>Ihr E-Mail-Programm öffnet sich mit einer Nachricht zum Ausfüllen. Falls keines aufgeht, schreiben Sie an diese Adresse:</translation>
    </message>
    <message>
        <source>No mail program is set up on this computer. Write to this address:</source>
        <translation>Auf diesem Computer ist kein E-Mail-Programm eingerichtet. Schreiben Sie an diese Adresse:</translation>
    </message>
    <message>
        <source>Support address</source>
        <translation>Support-Adresse</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy the address</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Copied.</source>
        <translation>Kopiert.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>FolderChooserDialog</name>
    <message>
        <source>Chosen folders</source>
        <translation>Gewählte Ordner</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>%1 entfernen</translation>
    </message>
    <message>
        <source>Add Folder…</source>
        <translation>Ordner hinzufügen …</translation>
    </message>
    <message>
        <source>Choose Folder…</source>
        <translation>Ordner wählen …</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Choose Folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Add a folder</source>
        <translation>Einen Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Choose a folder</source>
        <translation>Einen Ordner wählen</translation>
    </message>
    <message>
        <source>No folder added yet.</source>
        <translation>Noch kein Ordner hinzugefügt.</translation>
    </message>
</context>
<context>
    <name>FolderRow</name>
    <message>
        <source>Remove %1</source>
        <translation>%1 entfernen</translation>
    </message>
    <message>
        <source>Remove from the list</source>
        <translation>Aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Keep everything here</source>
        <translation>Alles hier behalten</translation>
    </message>
    <message>
        <source>Keep everything in %1</source>
        <translation>Alles in %1 behalten</translation>
    </message>
    <message>
        <source>Files in this folder are never marked and are kept in every group.</source>
        <translation>Dateien in diesem Ordner werden nie markiert und in jeder Gruppe behalten.</translation>
    </message>
</context>
<context>
    <name>FoldersView</name>
    <message>
        <source>Find duplicates in folders</source>
        <translation>Duplikate in Ordnern finden</translation>
    </message>
    <message>
        <source>Finds exact copies of any file (same size and same contents), and images that look alike, in the folders you choose. Chosen files go to the Trash, so you can put them back.</source>
        <translation>Findet exakte Kopien beliebiger Dateien (gleiche Größe und gleicher Inhalt) und ähnlich aussehende Bilder in den Ordnern Ihrer Wahl. Ausgewählte Dateien kommen in den Papierkorb, Sie können sie also zurückholen.</translation>
    </message>
    <message>
        <source>No folders chosen yet.</source>
        <translation>Noch keine Ordner gewählt.</translation>
    </message>
    <message>
        <source>Choose folders…</source>
        <translation>Ordner wählen …</translation>
    </message>
    <message>
        <source>Also find similar images</source>
        <translation>Auch ähnliche Bilder finden</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Find duplicates</source>
        <translation>Duplikate finden</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) checked.</source>
        <translation>
            <numerusform>%n Datei geprüft.</numerusform>
            <numerusform>%n Dateien geprüft.</numerusform>
        </translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb</translation>
    </message>
    <message>
        <source>Files go to the Trash. Nothing is deleted for good until you empty the Trash.</source>
        <translation>Dateien kommen in den Papierkorb. Endgültig gelöscht wird erst, wenn Sie den Papierkorb leeren.</translation>
    </message>
    <message>
        <source>Images that look alike. The sharpest, largest one of each group is kept.</source>
        <translation>Bilder, die ähnlich aussehen. Das schärfste, größte jeder Gruppe bleibt erhalten.</translation>
    </message>
    <message>
        <source>Files with exactly the same contents. The oldest copy of each group is kept.</source>
        <translation>Dateien mit genau gleichem Inhalt. Die älteste Kopie jeder Gruppe bleibt erhalten.</translation>
    </message>
    <message>
        <source>Drop folders to add them to the list</source>
        <translation>Ordner hier ablegen, um sie der Liste hinzuzufügen</translation>
    </message>
</context>
<context>
    <name>HomeView</name>
    <message>
        <source>What was found</source>
        <translation>Gefunden</translation>
    </message>
    <message>
        <source>Found so far</source>
        <translation>Bisher gefunden</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <source>Everything happens on this device. Your photos, videos and contacts are never uploaded, and the app has no accounts and no tracking.</source>
        <translation>Alles geschieht auf diesem Gerät. Ihre Fotos, Videos und Kontakte werden nie hochgeladen, und die App hat keine Konten und kein Tracking.</translation>
    </message>
</context>
<context>
    <name>ItemFile</name>
    <message>
        <source>the library&apos;s folder</source>
        <translation>der Ordner der Bibliothek</translation>
    </message>
</context>
<context>
    <name>KeptApartDialog</name>
    <message>
        <source>Kept apart</source>
        <translation>Auseinandergehalten</translation>
    </message>
    <message>
        <source>These items are never shown together in one group. Forget a group to let Quillaby group its items again.</source>
        <translation>Diese Elemente werden nie zusammen in einer Gruppe gezeigt. Vergessen Sie eine Gruppe, damit Quillaby ihre Elemente wieder gruppieren kann.</translation>
    </message>
    <message>
        <source>Nothing is kept apart.</source>
        <translation>Nichts wird auseinandergehalten.</translation>
    </message>
    <message>
        <source>Forget</source>
        <translation>Vergessen</translation>
    </message>
    <message>
        <source>Forget %1</source>
        <translation>%1 vergessen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>LaunchOptions</name>
    <message>
        <source>Frees space and tidies your photos, contacts and folders, offline.</source>
        <translation>Gibt Speicherplatz frei und räumt Ihre Fotos, Kontakte und Ordner auf, offline.</translation>
    </message>
    <message>
        <source>Folders to search for identical files and look-alike images (paths or file URIs).</source>
        <translation>Ordner, in denen nach identischen Dateien und ähnlichen Bildern gesucht wird (Pfade oder Datei-URIs).</translation>
    </message>
</context>
<context>
    <name>MainRoot</name>
    <message>
        <source>Deleted items go to the Trash, where you can get them back.</source>
        <translation>Gelöschtes kommt in den Papierkorb, von wo Sie es zurückholen können.</translation>
    </message>
</context>
<context>
    <name>MergeConfirmDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>NotScannedPlaceholder</name>
    <message>
        <source>Not scanned yet</source>
        <translation>Noch nicht gescannt</translation>
    </message>
    <message>
        <source>The scan is running. What it finds appears here when it ends.</source>
        <translation>Der Scan läuft. Was er findet, erscheint hier, wenn er fertig ist.</translation>
    </message>
    <message>
        <source>Scan your photo library from the Overview first.</source>
        <translation>Scannen Sie zuerst Ihre Fotobibliothek in der Übersicht.</translation>
    </message>
    <message>
        <source>Go to Overview</source>
        <translation>Zur Übersicht</translation>
    </message>
</context>
<context>
    <name>PreviewMedia</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
</context>
<context>
    <name>PreviewView</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Previous (Left)</source>
        <translation>Zurück (Links)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Next (Right)</source>
        <translation>Weiter (Rechts)</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
</context>
<context>
    <name>RecentlyTrashedSection</name>
    <message>
        <source>Recently moved to the Trash</source>
        <translation>Kürzlich in den Papierkorb verschoben</translation>
    </message>
    <message>
        <source>Only this session&apos;s deletions are listed. Emptying the Trash deletes them for good.</source>
        <translation>Nur die Löschungen dieser Sitzung sind aufgeführt. Wenn Sie den Papierkorb leeren, sind sie endgültig gelöscht.</translation>
    </message>
    <message>
        <source>Nothing was moved to the Trash in this session.</source>
        <translation>In dieser Sitzung wurde nichts in den Papierkorb verschoben.</translation>
    </message>
    <message>
        <source>Put back</source>
        <translation>Zurücklegen</translation>
    </message>
    <message>
        <source>Put back %1</source>
        <translation>%1 zurücklegen</translation>
    </message>
</context>
<context>
    <name>ResultChoice</name>
    <message>
        <source>Exact duplicates (%1)</source>
        <translation>Exakte Duplikate (%1)</translation>
    </message>
    <message>
        <source>Similar images (%1)</source>
        <translation>Ähnliche Bilder (%1)</translation>
    </message>
</context>
<context>
    <name>ReviewBottomBar</name>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Select items to move to the Trash</source>
        <translation>Elemente zum Verschieben in den Papierkorb auswählen</translation>
    </message>
    <message>
        <source>Select items to delete</source>
        <translation>Elemente zum Löschen auswählen</translation>
    </message>
    <message>
        <source>%1 %2 · %3</source>
        <translation>%1 %2 · %3</translation>
    </message>
</context>
<context>
    <name>ReviewEmptyState</name>
    <message>
        <source>Nothing to clear here.</source>
        <translation>Hier gibt es nichts aufzuräumen.</translation>
    </message>
</context>
<context>
    <name>ReviewGroupCard</name>
    <message>
        <source>Keep best</source>
        <translation>Bestes behalten</translation>
    </message>
    <message>
        <source>%1, Keep best</source>
        <translation>%1, Bestes behalten</translation>
    </message>
    <message>
        <source>Not the same</source>
        <translation>Nicht dasselbe</translation>
    </message>
    <message>
        <source>Never group these items together again</source>
        <translation>Diese Elemente nie wieder zusammen gruppieren</translation>
    </message>
</context>
<context>
    <name>ReviewHeader</name>
    <message>
        <source>You can free</source>
        <translation>Freigeben können Sie</translation>
    </message>
    <message>
        <source>You can free %1</source>
        <translation>Freigeben können Sie %1</translation>
    </message>
    <message>
        <source>%1 of %2 selected</source>
        <translation>%1 von %2 ausgewählt</translation>
    </message>
    <message>
        <source>Keep best</source>
        <translation>Bestes behalten</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Swipe review</source>
        <translation>Wisch-Durchsicht</translation>
    </message>
    <message>
        <source>Mark items to free up to</source>
        <translation>Markieren Sie Objekte, um bis zu so viel freizugeben</translation>
    </message>
</context>
<context>
    <name>ReviewModel</name>
    <message>
        <source>a favourite</source>
        <translation>ein Favorit</translation>
    </message>
    <message>
        <source>the oldest copy</source>
        <translation>die älteste Kopie</translation>
    </message>
    <message>
        <source>the largest file of the best copies</source>
        <translation>die größte Datei der besten Kopien</translation>
    </message>
    <message>
        <source>alike in every way, so the first by name</source>
        <translation>in allem gleich, daher die erste nach Namen</translation>
    </message>
    <message>
        <source>the shot you picked in the burst</source>
        <translation>die Aufnahme, die Sie in der Serie gewählt haben</translation>
    </message>
    <message>
        <source>the sharpest picture</source>
        <translation>das schärfste Bild</translation>
    </message>
    <message>
        <source>the most pixels</source>
        <translation>die meisten Pixel</translation>
    </message>
    <message>
        <source>in a folder whose files are always kept</source>
        <translation>in einem Ordner, dessen Dateien immer behalten werden</translation>
    </message>
    <message>
        <source>the longest copy</source>
        <translation>die längste Kopie</translation>
    </message>
</context>
<context>
    <name>ReviewView</name>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Look closer</source>
        <translation>Genauer ansehen</translation>
    </message>
    <message>
        <source>Keep only this one</source>
        <translation>Nur dieses behalten</translation>
    </message>
    <message numerus="yes">
        <source>Move %n item(s) to the Trash?</source>
        <translation>
            <numerusform>%n Element in den Papierkorb verschieben?</numerusform>
            <numerusform>%n Elemente in den Papierkorb verschieben?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete %n item(s)?</source>
        <translation>
            <numerusform>%n Element löschen?</numerusform>
            <numerusform>%n Elemente löschen?</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Photo library</source>
        <translation>Fotobibliothek</translation>
    </message>
    <message>
        <source>Quillaby reads the photos and videos in this folder and the folders inside it, and nothing else.</source>
        <translation>Quillaby liest die Fotos und Videos in diesem Ordner und seinen Unterordnern, und sonst nichts.</translation>
    </message>
    <message>
        <source>Not allowed</source>
        <translation>Nicht erlaubt</translation>
    </message>
    <message>
        <source>%1 (missing)</source>
        <translation>%1 (fehlt)</translation>
    </message>
    <message>
        <source>Change…</source>
        <translation>Ändern …</translation>
    </message>
    <message>
        <source>Change the photo folder</source>
        <translation>Fotoordner ändern</translation>
    </message>
    <message>
        <source>Stop using it</source>
        <translation>Nicht mehr verwenden</translation>
    </message>
    <message>
        <source>Stop using the photo folder</source>
        <translation>Fotoordner nicht mehr verwenden</translation>
    </message>
    <message>
        <source>Address book</source>
        <translation>Adressbuch</translation>
    </message>
    <message>
        <source>Quillaby reads only this address book, and changes it only when you merge contacts.</source>
        <translation>Quillaby liest nur dieses Adressbuch und ändert es nur, wenn Sie Kontakte zusammenführen.</translation>
    </message>
    <message>
        <source>Change the address book</source>
        <translation>Adressbuch ändern</translation>
    </message>
    <message>
        <source>What counts</source>
        <translation>Was zählt</translation>
    </message>
    <message>
        <source>Changes apply at once to the last scan; nothing needs to be scanned again.</source>
        <translation>Änderungen gelten sofort für den letzten Scan; nichts muss neu gescannt werden.</translation>
    </message>
    <message>
        <source>Similar photos</source>
        <translation>Ähnliche Fotos</translation>
    </message>
    <message>
        <source>Only near-identical</source>
        <translation>Nur fast identische</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Also loosely alike</source>
        <translation>Auch entfernt ähnliche</translation>
    </message>
    <message>
        <source>Blurry photos</source>
        <translation>Unscharfe Fotos</translation>
    </message>
    <message>
        <source>Only very blurry</source>
        <translation>Nur sehr unscharfe</translation>
    </message>
    <message>
        <source>Also slightly soft</source>
        <translation>Auch leicht weiche</translation>
    </message>
    <message>
        <source>Large videos from</source>
        <translation>Große Videos ab</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Measurements are kept on this device so later scans only look at new photos. Forgetting them does not touch your photos.</source>
        <translation>Messwerte bleiben auf diesem Gerät, damit spätere Scans nur neue Fotos ansehen. Sie zu vergessen, berührt Ihre Fotos nicht.</translation>
    </message>
    <message>
        <source>Forget the saved scan</source>
        <translation>Gespeicherten Scan vergessen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Request a feature</source>
        <translation>Funktion vorschlagen</translation>
    </message>
    <message>
        <source>Support: </source>
        <translation>Support: </translation>
    </message>
    <message>
        <source>Support address %1</source>
        <translation>Support-Adresse %1</translation>
    </message>
    <message>
        <source>Quillaby only works with your photos, videos and contacts. Deleted photos and videos go to the Trash, where you can get them back; on Linux, files go to the Trash. Nothing is uploaded: no accounts, no tracking, no analytics.</source>
        <translation>Quillaby arbeitet nur mit Ihren Fotos, Videos und Kontakten. Gelöschte Fotos und Videos kommen in den Papierkorb, von wo Sie sie zurückholen können; unter Linux kommen Dateien in den Papierkorb. Nichts wird hochgeladen: keine Konten, kein Tracking, keine Analyse.</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Forget the saved scan?</source>
        <translation>Gespeicherten Scan vergessen?</translation>
    </message>
    <message>
        <source>The next scan checks every photo again. Your photos are not touched.</source>
        <translation>Der nächste Scan prüft jedes Foto erneut. Ihre Fotos werden nicht berührt.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Forget</source>
        <translation>Vergessen</translation>
    </message>
    <message>
        <source>Not chosen yet</source>
        <translation>Noch nicht gewählt</translation>
    </message>
    <message>
        <source>Not the same</source>
        <translation>Nicht dasselbe</translation>
    </message>
    <message>
        <source>Groups you marked “Not the same” are remembered by their contents, also after a rename, and never shown together again.</source>
        <translation>Gruppen, die Sie als „Nicht dasselbe“ markiert haben, werden anhand ihres Inhalts gemerkt, auch nach einer Umbenennung, und nie wieder zusammen gezeigt.</translation>
    </message>
    <message>
        <source>Show…</source>
        <translation>Anzeigen …</translation>
    </message>
    <message>
        <source>Show what is kept apart</source>
        <translation>Anzeigen, was auseinandergehalten wird</translation>
    </message>
    <message>
        <source>Forget all</source>
        <translation>Alle vergessen</translation>
    </message>
    <message>
        <source>Forget everything kept apart</source>
        <translation>Alles Auseinandergehaltene vergessen</translation>
    </message>
    <message>
        <source>Check for changes when Quillaby starts</source>
        <translation>Beim Start von Quillaby nach Änderungen suchen</translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Tab, Shift+Tab</source>
        <translation>Tab, Umschalt+Tab</translation>
    </message>
    <message>
        <source>Move between controls</source>
        <translation>Zwischen Bedienelementen wechseln</translation>
    </message>
    <message>
        <source>Up, Down</source>
        <translation>Hoch, Runter</translation>
    </message>
    <message>
        <source>Move through the sidebar</source>
        <translation>Durch die Seitenleiste gehen</translation>
    </message>
    <message>
        <source>Space, Enter</source>
        <translation>Leertaste, Eingabe</translation>
    </message>
    <message>
        <source>Press the focused button</source>
        <translation>Den fokussierten Knopf drücken</translation>
    </message>
    <message>
        <source>F5 or Ctrl+R</source>
        <translation>F5 oder Strg+R</translation>
    </message>
    <message>
        <source>Scan again</source>
        <translation>Erneut scannen</translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation>Strg+,</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>These shortcuts</source>
        <translation>Diese Tastenkürzel</translation>
    </message>
    <message>
        <source>Escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Close a dialog</source>
        <translation>Einen Dialog schließen</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Strg+Q</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>Sidebar</name>
    <message>
        <source>Photo library</source>
        <translation>Fotobibliothek</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
    <message>
        <source>Duplicate contacts</source>
        <translation>Doppelte Kontakte</translation>
    </message>
    <message>
        <source>Duplicates in folders</source>
        <translation>Duplikate in Ordnern</translation>
    </message>
    <message>
        <source>Request a feature</source>
        <translation>Funktion vorschlagen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>SkippedFilesLine</name>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Hide the files that could not be read</source>
        <translation>Nicht lesbare Dateien ausblenden</translation>
    </message>
    <message>
        <source>Show the files that could not be read</source>
        <translation>Nicht lesbare Dateien anzeigen</translation>
    </message>
</context>
<context>
    <name>SummaryCard</name>
    <message>
        <source>Scanning your library…</source>
        <translation>Ihre Bibliothek wird gescannt …</translation>
    </message>
    <message>
        <source>Checked %1 of %2 photos and videos</source>
        <translation>%1 von %2 Fotos und Videos geprüft</translation>
    </message>
    <message>
        <source>You can leave this screen open. Stopping keeps what was checked, so the next scan carries on.</source>
        <translation>Sie können diese Ansicht offen lassen. Beim Anhalten bleibt das Geprüfte erhalten, der nächste Scan macht dort weiter.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Free up space in your photo library</source>
        <translation>Speicherplatz in Ihrer Fotobibliothek freigeben</translation>
    </message>
    <message>
        <source>Find exact duplicates, similar shots, screenshots, screen recordings, blurry photos and large videos. You choose what goes; nothing is deleted without you.</source>
        <translation>Findet exakte Duplikate, ähnliche Aufnahmen, Bildschirmfotos, Bildschirmaufnahmen, unscharfe Fotos und große Videos. Sie entscheiden, was weg kommt; nichts wird ohne Sie gelöscht.</translation>
    </message>
    <message>
        <source>Space you could free</source>
        <translation>Freigebbarer Speicherplatz</translation>
    </message>
    <message>
        <source>Space you could free: %1</source>
        <translation>Freigebbarer Speicherplatz: %1</translation>
    </message>
    <message>
        <source>From %1 photos and videos checked, %2.</source>
        <translation>Aus %1 geprüften Fotos und Videos, %2.</translation>
    </message>
    <message>
        <source>From %1 photos and videos checked.</source>
        <translation>Aus %1 geprüften Fotos und Videos.</translation>
    </message>
    <message>
        <source>Resume scan</source>
        <translation>Scan fortsetzen</translation>
    </message>
    <message>
        <source>Scan again</source>
        <translation>Erneut scannen</translation>
    </message>
    <message>
        <source>Scan my photos</source>
        <translation>Meine Fotos scannen</translation>
    </message>
    <message>
        <source>Opening the last results…</source>
        <translation>Die letzten Ergebnisse werden geöffnet…</translation>
    </message>
    <message>
        <source>Last checked %1, from %2 photos and videos. Scan again to include what changed since.</source>
        <translation>Zuletzt geprüft am %1, aus %2 Fotos und Videos. Erneut scannen, um seitherige Änderungen einzubeziehen.</translation>
    </message>
</context>
<context>
    <name>SwipeReviewView</name>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Swipe left to delete, right to keep.</source>
        <translation>Nach links wischen zum Löschen, nach rechts zum Behalten.</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>LÖSCHEN</translation>
    </message>
    <message>
        <source>KEEP</source>
        <translation>BEHALTEN</translation>
    </message>
    <message>
        <source>Close this to see them and press Delete.</source>
        <translation>Schließen Sie dies, um sie zu sehen, und drücken Sie „Löschen“.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
</context>
<context>
    <name>Tile</name>
    <message>
        <source>Best</source>
        <translation>Bestes</translation>
    </message>
    <message>
        <source>Look closer</source>
        <translation>Genauer ansehen</translation>
    </message>
    <message>
        <source>In %1</source>
        <translation>In %1</translation>
    </message>
    <message>
        <source>Best: %1</source>
        <translation>Beste: %1</translation>
    </message>
    <message>
        <source>in %1</source>
        <translation>in %1</translation>
    </message>
    <message>
        <source>best copy</source>
        <translation>beste Kopie</translation>
    </message>
</context>
<context>
    <name>TrashConfirmDialog</name>
    <message>
        <source>You can get them back from the Trash.</source>
        <translation>Sie können sie aus dem Papierkorb zurückholen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb</translation>
    </message>
    <message>
        <source>You can get it back from the Trash.</source>
        <translation>Sie können es aus dem Papierkorb zurückholen.</translation>
    </message>
</context>
<context>
    <name>UndoNotification</name>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Undo the deletion</source>
        <translation>Das Löschen rückgängig machen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>quillaby::AppModel</name>
    <message>
        <source>Quillaby needs access to your photos to scan them.</source>
        <translation>Quillaby braucht Zugriff auf Ihre Fotos, um sie zu scannen.</translation>
    </message>
    <message>
        <source>Scan paused. What was checked so far is kept: click Resume scan to carry on.</source>
        <translation>Scan angehalten. Das bisher Geprüfte bleibt erhalten: Klicken Sie auf „Scan fortsetzen“, um weiterzumachen.</translation>
    </message>
    <message>
        <source>Nothing was deleted: </source>
        <translation>Nichts wurde gelöscht: </translation>
    </message>
    <message>
        <source>Some items could not be deleted: </source>
        <translation>Einige Elemente konnten nicht gelöscht werden: </translation>
    </message>
    <message numerus="yes">
        <source>Saved measurements that could not be read: %n. Those photos are measured again at the next scan.</source>
        <translation>
            <numerusform>Gespeicherte Messungen, die nicht gelesen werden konnten: %n. Diese Fotos werden bei der nächsten Suche erneut gemessen.</numerusform>
            <numerusform>Gespeicherte Messungen, die nicht gelesen werden konnten: %n. Diese Fotos werden bei der nächsten Suche erneut gemessen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Part of the saved scan could not be read; what is missing is measured again at the next scan.</source>
        <translation>Ein Teil der gespeicherten Suche konnte nicht gelesen werden; was fehlt, wird bei der nächsten Suche erneut gemessen.</translation>
    </message>
</context>
<context>
    <name>quillaby::CategoryListModel</name>
    <message>
        <source>Nothing found</source>
        <translation>Nichts gefunden</translation>
    </message>
    <message numerus="yes">
        <source>%n group(s), %1 to clear</source>
        <translation>
            <numerusform>%n Gruppe, %1 zum Aufräumen</numerusform>
            <numerusform>%n Gruppen, %1 zum Aufräumen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n video(s)</source>
        <translation>
            <numerusform>%n Video</numerusform>
            <numerusform>%n Videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s)</source>
        <translation>
            <numerusform>%n Foto</numerusform>
            <numerusform>%n Fotos</numerusform>
        </translation>
    </message>
    <message>
        <source>None</source>
        <translation>Nichts</translation>
    </message>
</context>
<context>
    <name>quillaby::ContactsModel</name>
    <message numerus="yes">
        <source>%n group(s) could not be merged. The contacts were left as they were.</source>
        <translation>
            <numerusform>%n Gruppe konnte nicht zusammengeführt werden. Die Kontakte blieben unverändert.</numerusform>
            <numerusform>%n Gruppen konnten nicht zusammengeführt werden. Die Kontakte blieben unverändert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Merged. %n duplicate contact(s) combined into the one kept.</source>
        <translation>
            <numerusform>Zusammengeführt. %n doppelter Kontakt wurde mit dem behaltenen vereint.</numerusform>
            <numerusform>Zusammengeführt. %n doppelte Kontakte wurden mit dem behaltenen vereint.</numerusform>
        </translation>
    </message>
    <message>
        <source>Your contacts could not be read: %1</source>
        <translation>Ihre Kontakte konnten nicht gelesen werden: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n note(s) about the address book</source>
        <translation>
            <numerusform>%n Hinweis zum Adressbuch</numerusform>
            <numerusform>%n Hinweise zum Adressbuch</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n group(s) could not be merged: %1. The contacts were left as they were.</source>
        <translation>
            <numerusform>%n Gruppe konnte nicht zusammengeführt werden: %1. Die Kontakte blieben unverändert.</numerusform>
            <numerusform>%n Gruppen konnten nicht zusammengeführt werden: %1. Die Kontakte blieben unverändert.</numerusform>
        </translation>
    </message>
    <message>
        <source>The search was stopped.</source>
        <translation>Die Suche wurde angehalten.</translation>
    </message>
    <message>
        <source>Read %1 of %2 contacts</source>
        <translation>%1 von %2 Kontakten gelesen</translation>
    </message>
    <message numerus="yes">
        <source>%n group(s) merged.</source>
        <translation>
            <numerusform>%n Gruppe zusammengeführt.</numerusform>
            <numerusform>%n Gruppen zusammengeführt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n duplicate contact(s) combined into the ones kept.</source>
        <translation>
            <numerusform>%n doppelter Kontakt wurde mit den behaltenen vereint.</numerusform>
            <numerusform>%n doppelte Kontakte wurden mit den behaltenen vereint.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n other group(s) could not be merged and stay as they were.</source>
        <translation>
            <numerusform>%n weitere Gruppe konnte nicht zusammengeführt werden und bleibt, wie sie war.</numerusform>
            <numerusform>%n weitere Gruppen konnten nicht zusammengeführt werden und bleiben, wie sie waren.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n other group(s) could not be merged and stay as they were: %1.</source>
        <translation>
            <numerusform>%n weitere Gruppe konnte nicht zusammengeführt werden und bleibt, wie sie war: %1.</numerusform>
            <numerusform>%n weitere Gruppen konnten nicht zusammengeführt werden und bleiben, wie sie waren: %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::FolderModel</name>
    <message>
        <source>Comparing %1 files…</source>
        <translation>%1 Dateien werden verglichen …</translation>
    </message>
    <message>
        <source>Looking at %1 images…</source>
        <translation>%1 Bilder werden angesehen …</translation>
    </message>
    <message>
        <source>More than %1 images: similar images were not checked. Choose fewer folders to include them.</source>
        <translation>Mehr als %1 Bilder: Ähnliche Bilder wurden nicht geprüft. Wählen Sie weniger Ordner, um sie einzubeziehen.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be moved to the Trash (they may be locked or read-only).</source>
        <translation>
            <numerusform>%n Datei konnte nicht in den Papierkorb verschoben werden (sie ist vielleicht gesperrt oder schreibgeschützt).</numerusform>
            <numerusform>%n Dateien konnten nicht in den Papierkorb verschoben werden (sie sind vielleicht gesperrt oder schreibgeschützt).</numerusform>
        </translation>
    </message>
    <message>
        <source>Listing files…</source>
        <translation>Dateien werden aufgelistet …</translation>
    </message>
    <message>
        <source>Stopped. These are the results so far.</source>
        <translation>Angehalten. Das sind die bisherigen Ergebnisse.</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Choose the folders to look through. Files are only read; nothing changes until you move files to the Trash.</source>
        <translation>Wählen Sie die zu durchsuchenden Ordner. Dateien werden nur gelesen; nichts ändert sich, bevor Sie Dateien in den Papierkorb verschieben.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) moved to the Trash. This frees no space: the same files have other names that stay.</source>
        <translation>
            <numerusform>%n Datei wurde in den Papierkorb verschoben. Das gibt keinen Platz frei: Dieselbe Datei hat weitere Namen, die bleiben.</numerusform>
            <numerusform>%n Dateien wurden in den Papierkorb verschoben. Das gibt keinen Platz frei: Dieselben Dateien haben weitere Namen, die bleiben.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) moved to the Trash. Emptying the Trash frees %1; until then you can put them back.</source>
        <translation>
            <numerusform>%n Datei wurde in den Papierkorb verschoben. Das Leeren des Papierkorbs gibt %1 frei; bis dahin können Sie sie zurückholen.</numerusform>
            <numerusform>%n Dateien wurden in den Papierkorb verschoben. Das Leeren des Papierkorbs gibt %1 frei; bis dahin können Sie sie zurückholen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Which folders&apos; files are always kept has changed. Find duplicates again to see the groups with it.</source>
        <translation>Die Ordner, deren Dateien immer behalten werden, haben sich geändert. Suchen Sie erneut nach Duplikaten, um die Gruppen damit zu sehen.</translation>
    </message>
</context>
<context>
    <name>quillaby::KeptApartModel</name>
    <message numerus="yes">
        <source>Kept apart: %n group(s)</source>
        <translation>
            <numerusform>Auseinandergehalten: %n Gruppe</numerusform>
            <numerusform>Auseinandergehalten: %n Gruppen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::Navigation</name>
    <message>
        <source>%1 — Quillaby</source>
        <translation>%1 — Quillaby</translation>
    </message>
    <message>
        <source>Duplicate contacts</source>
        <translation>Doppelte Kontakte</translation>
    </message>
    <message>
        <source>Duplicates in folders</source>
        <translation>Duplikate in Ordnern</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>quillaby::PreviewSession</name>
    <message>
        <source>This video cannot be played: its file is not available.</source>
        <translation>Dieses Video kann nicht abgespielt werden: Seine Datei ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>This video cannot be played: its file is no longer there.</source>
        <translation>Dieses Video kann nicht abgespielt werden: Seine Datei ist nicht mehr da.</translation>
    </message>
    <message>
        <source>This video cannot be played: its file cannot be read.</source>
        <translation>Dieses Video kann nicht abgespielt werden: Seine Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>This video cannot be played here: its format is not supported.</source>
        <translation>Dieses Video kann hier nicht abgespielt werden: Sein Format wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The motion of this Live Photo cannot be played here: its format is not supported.</source>
        <translation>Die Bewegung dieses Live Photos kann hier nicht abgespielt werden: Ihr Format wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Beste</translation>
    </message>
</context>
<context>
    <name>quillaby::QmlAddressBookChooser</name>
    <message>
        <source>Address book of GNOME Contacts and Evolution</source>
        <translation>Adressbuch von GNOME Kontakte und Evolution</translation>
    </message>
    <message>
        <source>Folder of vCards kept by KDE</source>
        <translation>Ordner mit vCards, von KDE verwaltet</translation>
    </message>
    <message>
        <source>Folder of vCards</source>
        <translation>Ordner mit vCards</translation>
    </message>
    <message>
        <source>vCard file</source>
        <translation>vCard-Datei</translation>
    </message>
    <message>
        <source>%1 from %2</source>
        <translation>%1 aus %2</translation>
    </message>
</context>
<context>
    <name>quillaby::ReviewGroupModel</name>
    <message numerus="yes">
        <source>Group %1 · %n copies</source>
        <translation>
            <numerusform>Gruppe %1 · %n Kopie</numerusform>
            <numerusform>Gruppe %1 · %n Kopien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Group %1 · %n items</source>
        <translation>
            <numerusform>Gruppe %1 · %n Element</numerusform>
            <numerusform>Gruppe %1 · %n Elemente</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::ReviewItemModel</name>
    <message>
        <source>Also named %1</source>
        <translation>Auch benannt als %1</translation>
    </message>
    <message>
        <source>It has other names outside these folders: moving it to the Trash frees no space.</source>
        <translation>Sie hat weitere Namen außerhalb dieser Ordner: In den Papierkorb verschoben, gibt sie keinen Platz frei.</translation>
    </message>
    <message>
        <source>Its names are marked and moved together.</source>
        <translation>Ihre Namen werden zusammen markiert und verschoben.</translation>
    </message>
    <message>
        <source>named elsewhere too</source>
        <translation>auch anderswo benannt</translation>
    </message>
    <message numerus="yes">
        <source>%n name(s)</source>
        <translation>
            <numerusform>%n Name</numerusform>
            <numerusform>%n Namen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::ReviewModel</name>
    <message>
        <source>Keep at least one item of each group. Use “Keep only this one” to keep a different one.</source>
        <translation>Behalten Sie mindestens ein Element jeder Gruppe. Mit „Nur dieses behalten“ behalten Sie ein anderes.</translation>
    </message>
    <message>
        <source>This file is in a folder whose files are always kept.</source>
        <translation>Diese Datei liegt in einem Ordner, dessen Dateien immer behalten werden.</translation>
    </message>
</context>
<context>
    <name>quillaby::SwipeSession</name>
    <message>
        <source>All reviewed</source>
        <translation>Alles durchgesehen</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>marked to delete</source>
        <translation>zum Löschen markiert</translation>
    </message>
    <message numerus="yes">
        <source>%n marked to delete (%1).</source>
        <translation>
            <numerusform>%n zum Löschen markiert (%1).</numerusform>
            <numerusform>%n zum Löschen markiert (%1).</numerusform>
        </translation>
    </message>
    <message>
        <source>This is the last one kept in its group, so it stays.</source>
        <translation>Dies ist das letzte behaltene Element seiner Gruppe, daher bleibt es.</translation>
    </message>
</context>
<context>
    <name>quillaby::TrashHistory</name>
    <message numerus="yes">
        <source>%n item(s) moved to the Trash</source>
        <translation>
            <numerusform>%n Element in den Papierkorb verschoben</numerusform>
            <numerusform>%n Elemente in den Papierkorb verschoben</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) put back.</source>
        <translation>
            <numerusform>%n Element zurückgelegt.</numerusform>
            <numerusform>%n Elemente zurückgelegt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) no longer in the Trash (it may have been emptied).</source>
        <translation>
            <numerusform>%n Datei ist nicht mehr im Papierkorb (er wurde vielleicht geleert).</numerusform>
            <numerusform>%n Dateien sind nicht mehr im Papierkorb (er wurde vielleicht geleert).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) or video(s)</source>
        <translation>
            <numerusform>%n Foto oder Video</numerusform>
            <numerusform>%n Fotos und Videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>Put back</source>
        <translation>Zurücklegen</translation>
    </message>
    <message>
        <source>In the Trash</source>
        <translation>Im Papierkorb</translation>
    </message>
    <message>
        <source>No longer in the Trash</source>
        <translation>Nicht mehr im Papierkorb</translation>
    </message>
</context>
</TS>
