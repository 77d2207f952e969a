/* c */ select * from emp -- x
;
update emp set sal = sal * 1.1 where empno = 7369;
(select 1 from dual)
