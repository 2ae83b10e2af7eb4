-- Text search over the archive's documents and the temperature readings: a
-- trigram index of the texts each list shows of its own rows (a document's
-- title, description, file name and path and issuer; a reading's notes), so
-- that a search whose text appears on few rows finds its candidates here
-- instead of testing every row. The indexes only narrow: each candidate is
-- then tested by the list's own search. Folded as 15_text_search.sql folds.
--
-- Contentless and kept by the triggers below in the same transaction as every
-- change of the texts; a contentless index forgets a row only when given the
-- texts it was indexed with.
--
-- A file made before the template held these indexes gets them when it is
-- opened: this text runs again there, hence the drops first and the filling
-- at the end.
DROP TRIGGER IF EXISTS documents_text_search_after_insert;
DROP TRIGGER IF EXISTS documents_text_search_after_delete;
DROP TRIGGER IF EXISTS documents_text_search_after_update;
DROP TRIGGER IF EXISTS temperature_logs_note_search_after_insert;
DROP TRIGGER IF EXISTS temperature_logs_note_search_after_delete;
DROP TRIGGER IF EXISTS temperature_logs_note_search_after_update;
DROP TABLE IF EXISTS document_text_search;
DROP TABLE IF EXISTS temperature_note_search;

CREATE VIRTUAL TABLE document_text_search USING fts5(
    title, description, file_name, file_path, issuer_name, content='', detail=none, columnsize=0,
    tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE temperature_note_search USING fts5(
    notes, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');

CREATE TRIGGER documents_text_search_after_insert AFTER INSERT ON documents
BEGIN
    INSERT INTO document_text_search (rowid, title, description, file_name, file_path, issuer_name)
        VALUES (NEW.id, NEW.title, NEW.description, NEW.file_name, NEW.file_path, NEW.issuer_name);
END;
CREATE TRIGGER documents_text_search_after_delete AFTER DELETE ON documents
BEGIN
    INSERT INTO document_text_search (document_text_search, rowid, title, description, file_name, file_path,
                                      issuer_name)
        VALUES ('delete', OLD.id, OLD.title, OLD.description, OLD.file_name, OLD.file_path, OLD.issuer_name);
END;
CREATE TRIGGER documents_text_search_after_update AFTER UPDATE OF id, title, description, file_name, file_path,
    issuer_name ON documents
BEGIN
    INSERT INTO document_text_search (document_text_search, rowid, title, description, file_name, file_path,
                                      issuer_name)
        VALUES ('delete', OLD.id, OLD.title, OLD.description, OLD.file_name, OLD.file_path, OLD.issuer_name);
    INSERT INTO document_text_search (rowid, title, description, file_name, file_path, issuer_name)
        VALUES (NEW.id, NEW.title, NEW.description, NEW.file_name, NEW.file_path, NEW.issuer_name);
END;

CREATE TRIGGER temperature_logs_note_search_after_insert AFTER INSERT ON temperature_logs
BEGIN
    INSERT INTO temperature_note_search (rowid, notes) VALUES (NEW.id, NEW.notes);
END;
CREATE TRIGGER temperature_logs_note_search_after_delete AFTER DELETE ON temperature_logs
BEGIN
    INSERT INTO temperature_note_search (temperature_note_search, rowid, notes) VALUES ('delete', OLD.id, OLD.notes);
END;
CREATE TRIGGER temperature_logs_note_search_after_update AFTER UPDATE OF id, notes ON temperature_logs
BEGIN
    INSERT INTO temperature_note_search (temperature_note_search, rowid, notes) VALUES ('delete', OLD.id, OLD.notes);
    INSERT INTO temperature_note_search (rowid, notes) VALUES (NEW.id, NEW.notes);
END;

INSERT INTO document_text_search (rowid, title, description, file_name, file_path, issuer_name)
    SELECT id, title, description, file_name, file_path, issuer_name FROM documents;
INSERT INTO temperature_note_search (rowid, notes) SELECT id, notes FROM temperature_logs;
-- Filled in one pass, each index is left in one piece.
INSERT INTO document_text_search (document_text_search) VALUES ('optimize');
INSERT INTO temperature_note_search (temperature_note_search) VALUES ('optimize');
