-- The lot numbers' letters for a search of one or two characters, which has
-- no trigram for lot_number_search (15_text_search.sql) to find. Each number
-- is indexed with every character written three times ("Qz1" as
-- "QQQzzz111"), so that a trigram of that text is a character ("qqq") or a
-- character followed by the next one ("qqz"): a search of one character
-- finds its lots by one trigram, a search of two by the first written twice
-- and then the second, wherever in the number the characters stand, even in
-- a number of one or two characters. The index only narrows, as the trigram
-- index does: each candidate is then tested by the list's own search.
--
-- Contentless and kept by the triggers below in the same transaction as every
-- change of a lot's number; a contentless index forgets a row only when given
-- the text it was indexed with, hence the deletes before the change, from
-- the row as it still is.
--
-- A file made before the template held this index gets it when it is
-- opened: this text runs again there, hence the drops first and the filling
-- at the end.
DROP TRIGGER IF EXISTS lots_number_letters_after_insert;
DROP TRIGGER IF EXISTS lots_number_letters_before_delete;
DROP TRIGGER IF EXISTS lots_number_letters_before_update;
DROP TRIGGER IF EXISTS lots_number_letters_after_update;
DROP VIEW IF EXISTS lot_number_tripled;
DROP TABLE IF EXISTS lot_number_letters;

CREATE VIRTUAL TABLE lot_number_letters USING fts5(
    letters, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');

-- Every lot's number with each character written three times.
CREATE VIEW lot_number_tripled AS
SELECT l.id,
       (WITH RECURSIVE tripled(rest, letters) AS (
            SELECT l.number, ''
            UNION ALL
            SELECT substr(rest, 2), letters || substr(rest, 1, 1) || substr(rest, 1, 1) || substr(rest, 1, 1)
            FROM tripled WHERE rest <> '')
        SELECT letters FROM tripled WHERE rest = '') AS letters
FROM lots l;

CREATE TRIGGER lots_number_letters_after_insert AFTER INSERT ON lots
BEGIN
    INSERT INTO lot_number_letters (rowid, letters) SELECT id, letters FROM lot_number_tripled WHERE id = NEW.id;
END;
CREATE TRIGGER lots_number_letters_before_delete BEFORE DELETE ON lots
BEGIN
    INSERT INTO lot_number_letters (lot_number_letters, rowid, letters)
        SELECT 'delete', id, letters FROM lot_number_tripled WHERE id = OLD.id;
END;
CREATE TRIGGER lots_number_letters_before_update BEFORE UPDATE OF id, number ON lots
BEGIN
    INSERT INTO lot_number_letters (lot_number_letters, rowid, letters)
        SELECT 'delete', id, letters FROM lot_number_tripled WHERE id = OLD.id;
END;
CREATE TRIGGER lots_number_letters_after_update AFTER UPDATE OF id, number ON lots
BEGIN
    INSERT INTO lot_number_letters (rowid, letters) SELECT id, letters FROM lot_number_tripled WHERE id = NEW.id;
END;

INSERT INTO lot_number_letters (rowid, letters) SELECT id, letters FROM lot_number_tripled;
-- Filled in one pass, the index is left in one piece, so that the writes
-- that follow do not keep merging the pieces of the fill.
INSERT INTO lot_number_letters (lot_number_letters) VALUES ('optimize');
